#include "vl_lib/com/quick_cmd.h"

#include "vl_lib/eutil.h"
#include "vl_lib/json_field.h"

#include <nlohmann/json.hpp>

QuickCmd::QuickCmd(std::optional<bool> enable_, QString name_, QString sendStr_, bool isHex_,
                   bool addReturn_, FrameCheck check_)
    : enable(enable_.value_or(false)), name(std::move(name_)), sendStr(std::move(sendStr_)),
      isHex(isHex_), addReturn(addReturn_), check(std::move(check_))
{
}

QuickCmd QuickCmd::fromJson(const nlohmann::ordered_json &json)
{
    JsonField::requireObject(json, "a quick command");
    const FrameCheck check{JsonField::optionalText(json, "chk").value_or(QString()),
                           JsonField::booleanOrFalse(json, "chkBE"),
                           JsonField::optionalInteger(json, "chkFrom").value_or(0),
                           JsonField::optionalInteger(json, "chkSkipEnd").value_or(0)};
    return QuickCmd(JsonField::booleanOrFalse(json, "enable"), JsonField::text(json, "name"),
                    JsonField::text(json, "sendStr"), JsonField::boolean(json, "isHex"),
                    JsonField::boolean(json, "addReturn"), check);
}

nlohmann::ordered_json QuickCmd::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["enable"] = enable;
    json["name"] = name.toStdString();
    json["sendStr"] = sendStr.toStdString();
    json["isHex"] = isHex;
    json["addReturn"] = addReturn;
    json["chk"] = check.algorithm.toStdString();
    json["chkBE"] = check.bigEndian;
    json["chkFrom"] = check.from;
    json["chkSkipEnd"] = check.skipEnd;
    return json;
}

void QuickCmd::copy(const QuickCmd &source)
{
    enable = true;
    name = source.name;
    sendStr = source.sendStr;
    isHex = source.isHex;
    addReturn = source.addReturn;
    check = source.check;
    m_sendBytes.clear();
}

void QuickCmd::reset()
{
    *this = QuickCmd();
}

QList<int> QuickCmd::getActSend()
{
    // The cache also follows a direct change of the text or flag, not only copy/reset.
    if (m_sendBytes.isEmpty() || m_bytesText != sendStr || m_bytesHex != isHex) {
        m_sendBytes = isHex ? EUtil::hexStr2Hex(sendStr) : EUtil::codeUnits(sendStr);
        m_bytesText = sendStr;
        m_bytesHex = isHex;
    }
    QList<int> bytes = m_sendBytes;
    if (addReturn)
        bytes.append(0x0A);
    return bytes;
}
