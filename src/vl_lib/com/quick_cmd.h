#pragma once

#include "vl_lib/check/frame_check.h"

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// One quick-send slot: a button caption, the data to send, two options and the check appended
// to the data. A slot with enable false is empty.
class QuickCmd {
public:
    explicit QuickCmd(std::optional<bool> enable = false, QString name = {}, QString sendStr = {},
                      bool isHex = false, bool addReturn = false, FrameCheck check = {});

    bool enable = false;
    QString name;
    QString sendStr;
    bool isHex = false;
    bool addReturn = false;
    // Appended to the bytes when sending (the keys "chk", "chkBE", "chkFrom", "chkSkipEnd").
    FrameCheck check;

    // Strict reading: a missing or null "enable" is false, missing or null check keys mean no
    // check; throws VlError for a malformed command object.
    static QuickCmd fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;

    // Fills this slot from source: enabled, with source's caption, data, options and check.
    void copy(const QuickCmd &source);
    // Empties the slot.
    void reset();

    // The bytes to send: sendStr as hex text or one value per UTF-16 code unit, followed by
    // exactly one line feed when addReturn is on (the port entry appends the check). The converted
    // bytes are kept and reused until the text or its hex flag changes.
    QList<int> getActSend();
    // The kept bytes (without the line feed); empty until the first getActSend.
    const QList<int> &sendBytes() const { return m_sendBytes; }

private:
    QList<int> m_sendBytes;
    // What m_sendBytes were made from.
    QString m_bytesText;
    bool m_bytesHex = false;
};
