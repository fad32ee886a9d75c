#pragma once

#include <QByteArray>

#include <mutex>

class Com;

// Collects the bytes of every frame an entry's port work handles (on the port's thread), for
// tests that look at what arrived byte for byte.
class FrameTap {
public:
    explicit FrameTap(Com &com);
    ~FrameTap();
    FrameTap(const FrameTap &) = delete;
    FrameTap &operator=(const FrameTap &) = delete;

    QByteArray bytes() const;
    qsizetype size() const;

private:
    Com &m_com;
    mutable std::mutex m_mutex;
    QByteArray m_bytes;
};
