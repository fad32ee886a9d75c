/*
 * Gets the bench frames out of a file's text and keeps them per list in one JSON data file.
 * fromFile first looks for receive-log lines and joins their frames with "\n"; only when it finds
 * none does it treat the whole text as a frames file. kept and keep both go through readAll, so
 * each call loads the whole file, and keep writes the whole object back with just its own list's
 * entry replaced.
 */
#include "vl_lib/com/autoreply/bench_frames.h"

#include "vl_lib/com/m_config.h"
#include "vl_lib/data_file.h"
#include "vl_lib/vl_error.h"

#include <QRegularExpression>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

const char *formatName(FrameLines::Format format)
{
    // The name stored under "format"; kept reads any value other than "text" back as hex.
    return format == FrameLines::Format::Hex ? "hex" : "text";
}

// The whole file, or an empty object when it is missing or unreadable.
Json readAll()
{
    Json all = Json::object();
    DataFile::load(BenchFrames::filePath(), [&all](const Json &json) {
        if (!json.is_object())
            throw VlError(QStringLiteral("benchFrames.jsn does not hold an object"));
        all = json;
    });
    return all;
}

} // namespace

BenchFrames::Text BenchFrames::fromFile(const QString &fileText, int *recvLines)
{
    // A receive line: its head (time stamp and tag) in brackets, then the frame.
    static const QRegularExpression recvLine(QStringLiteral("^\\[[^\\]\\n]*RECV:\\](.*)$"));
    // Pairs joined by single spaces with no blank at either end; an empty captured frame does not
    // match, so it makes the frames text.
    static const QRegularExpression hexPairs(QStringLiteral("^[0-9a-fA-F]{2}( [0-9a-fA-F]{2})*$"));
    QStringList lines = fileText.split(u'\n');
    QStringList received;
    bool allHex = true;
    for (QString &line : lines) {
        // Dropped before matching, or "$" and the capture would keep the "\r" of a "\r\n" line
        // end.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QRegularExpressionMatch match = recvLine.match(line);
        if (!match.hasMatch())
            continue;
        received.append(match.captured(1));
        // One received line that is not hex pairs makes all of them text.
        allHex = allHex && hexPairs.match(received.last()).hasMatch();
    }
    if (recvLines)
        *recvLines = int(received.size());
    if (!received.isEmpty())
        return {received.join(u'\n'), allHex ? FrameLines::Format::Hex : FrameLines::Format::Text};
    // A frames file counts as hex only when every line parses as hex, '#' lines and blank lines
    // included.
    const bool hex = FrameLines::parse(fileText, FrameLines::Format::Hex).ok();
    QString text = fileText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return {text, hex ? FrameLines::Format::Hex : FrameLines::Format::Text};
}

QString BenchFrames::filePath()
{
    return MConfig::instance().dataPath(QStringLiteral("benchFrames.jsn"));
}

std::optional<BenchFrames::Text> BenchFrames::kept(const QString &listName)
{
    const Json all = readAll();
    const auto entry = all.find(listName.toStdString());
    if (entry == all.end() || !entry->is_object())
        return std::nullopt;
    const auto text = entry->find("frames");
    if (text == entry->end() || !text->is_string())
        return std::nullopt;
    const auto format = entry->find("format");
    // A missing or unknown format reads as hex, the default of Text.
    const bool isText = format != entry->end() && *format == "text";
    return Text{QString::fromStdString(text->get<std::string>()),
                isText ? FrameLines::Format::Text : FrameLines::Format::Hex};
}

void BenchFrames::keep(const QString &listName, const Text &frames)
{
    QString text = frames.text;
    // Searches back from index kMaxKept and cuts before that "\n", dropping the partial line: with
    // 1048600 characters and the last "\n" before the limit at 1048500, 1048500 are kept. With no
    // "\n" there, lastIndexOf gives -1 and the text becomes empty.
    if (text.size() > kMaxKept)
        text.truncate(qMax<qsizetype>(0, text.lastIndexOf(u'\n', kMaxKept)));
    // Read afresh so the other lists' entries are written back unchanged; a missing file gives an
    // empty object, so the first keep writes just this entry.
    Json all = readAll();
    Json entry = Json::object();
    entry["format"] = formatName(frames.format);
    entry["frames"] = text.toStdString();
    all[listName.toStdString()] = std::move(entry);
    DataFile::saveJson(filePath(), all);
}
