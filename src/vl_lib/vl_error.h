#pragma once

#include <QString>

#include <stdexcept>

// The program's own error: a message and an optional code (libserialport's error
// code for port failures, 0 otherwise).
class VlError : public std::runtime_error {
public:
    explicit VlError(const QString &message, int code = 0);

    QString message() const { return m_message; }
    int code() const { return m_code; }

private:
    QString m_message;
    int m_code = 0;
};
