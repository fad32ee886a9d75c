#pragma once

#include "vl_lib/check/frame_check.h"
#include "vl_lib/com/driver/line_settings.h"
#include "vl_lib/text/line_ending.h"
#include "vl_lib/text/text_encoding.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The saved settings of a port entry, with their defaults: one element of comList.jsn.
//
// A new setting is a member here, with its default, and a line in the list of JSON members
// in com_options.cpp (its key, and whether an entry without it can be read).
struct ComOptions {
    // 12 random lowercase hexadecimal characters, unless given or read.
    QString id = newId();
    // The port name as the operating system lists it.
    QString com{};
    LineSettings line{};
    // The frame gap in ms: period of the framing timer.
    int gapTime = 50;
    bool sendHex = false;
    bool sendReturn = false;
    bool sendRepeat = false;
    int sendRepeatMs = 100;
    bool sendFile = false;
    QString sendFileName{};
    // The text last handed to a send (the content of the send box).
    QString sendStr{};
    bool recvHex = false;
    bool recvTimeFlag = false;
    bool showSend = false;
    bool recvSave = false;
    // File-name template of the receive file.
    QString recvFileName{};
    bool autoReplyEnable = false;
    std::optional<QString> autoReplyName{};
    // When the open port's device disappears, watch for it and reopen it when it is back.
    bool reconnect = true;
    // The encoding of the text received and sent ("文本编码").
    TextEncoding::Kind encoding = TextEncoding::Bytes;
    // "ANSI 颜色": colours and attributes of ANSI escape sequences shown in the text view. On
    // for a new entry; an entry stored before the setting existed reads as off.
    bool ansi = true;
    // "记录时去掉 ANSI": the receive file without escape sequences.
    bool ansiStrip = false;
    // Control characters shown as symbols.
    bool ctrlVisible = false;
    // What "发送新行" (sendReturn) appends.
    LineEnding::Kind eol = LineEnding::Lf;
    // The check appended to what the send box sends (none by default).
    FrameCheck sendCheck{};
    // The check of received frames: algorithm and byte order, over the whole frame before it.
    FrameCheck recvCheck{};
    // Auto-reply answers only frames whose check matches recvCheck.
    bool autoReplyCheckedOnly = false;

    // Reads every member strictly: throws VlError naming the member when a required one is
    // missing or null, or when any member has the wrong JSON type. Unknown members are
    // ignored; optional ones that are missing keep their defaults.
    static ComOptions fromJson(const nlohmann::ordered_json &json);
    // The members in their fixed order. Repeat sending is written off, at 100 ms: it is
    // never restored at start.
    nlohmann::ordered_json toJson() const;

    static QString newId();

    bool operator==(const ComOptions &) const = default;
};
