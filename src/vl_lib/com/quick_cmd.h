#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// One quick-send slot: a button caption, the data to send and two options. A slot with
// enable false is empty.
class QuickCmd {
public:
    explicit QuickCmd(std::optional<bool> enable = false, QString name = {}, QString sendStr = {},
                      bool isHex = false, bool addReturn = false);

    bool enable = false;
    QString name;
    QString sendStr;
    bool isHex = false;
    bool addReturn = false;

    // Strict reading: a missing or null "enable" is false; throws VlError for a malformed
    // command object.
    static QuickCmd fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;

    // Fills this slot from source: enabled, with source's caption, data and options.
    void copy(const QuickCmd &source);
    // Empties the slot.
    void reset();

    // The bytes to send: sendStr as hex text or one value per UTF-16 code unit, followed by
    // exactly one line feed when addReturn is on. The converted bytes are kept and reused
    // until the text or its hex flag changes.
    QList<int> getActSend();
    // The kept bytes (without the line feed); empty until the first getActSend.
    const QList<int> &sendBytes() const { return m_sendBytes; }

private:
    QList<int> m_sendBytes;
    // What m_sendBytes were made from.
    QString m_bytesText;
    bool m_bytesHex = false;
};
