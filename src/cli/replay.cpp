/*
 * Runs recorded frames through a named auto-reply list without opening a port, printing a report
 * for each frame and a summary. run first looks the list up by name, then readFrames loads the
 * frames file, or standard input for "-", and parses it with FrameLines. A single AutoReplyRunner
 * then takes the frames in file order. Any failure to find the list or to read, parse or find
 * frames ends with kFailed before any frame runs.
 */
#include "cli/replay.h"

#include "vl_lib/com/autoreply/run_result_text.h"

#include "cli/cli_output.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/autoreply/auto_reply_runner.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/outside_file.h"

#include <QFile>

#include <cstdio>


bool Replay::readFrames(const Options &options, FrameLines::Parsed *parsed)
{
    QByteArray bytes;
    if (options.file == u"-") {
        QFile in;
        // "-" wraps the process's standard input in a QFile so that it is read the same way as a
        // file.
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            CliOutput::err(tr("读不了标准输入: %1").arg(in.errorString()));
            return false;
        }
        bytes = in.readAll();
    } else {
        QString reason;
        // A missing file and an unreadable file get separate messages; only the unreadable case
        // has a reason to show.
        switch (OutsideFile::readAll(options.file, &bytes, &reason)) {
        case OutsideFile::Read::Ok:
            break;
        case OutsideFile::Read::Missing:
            CliOutput::err(tr("找不到帧文件 %1").arg(options.file));
            return false;
        case OutsideFile::Read::Failed:
            CliOutput::err(tr("读不了帧文件 %1: %2").arg(options.file, reason));
            return false;
        }
    }
    *parsed = FrameLines::parse(QString::fromUtf8(bytes), options.format);
    if (!parsed->ok()) {
        CliOutput::err(tr("%1 第 %2 行: %3")
                           .arg(options.file, QString::number(parsed->errorLine), parsed->error));
        return false;
    }
    // A file that parses but holds no frames is an error, so a run can never pass with nothing
    // tested.
    if (parsed->frames.isEmpty()) {
        CliOutput::err(tr("帧文件 %1 里没有帧").arg(options.file));
        return false;
    }
    return true;
}

QString Replay::report(const AutoReplyRunner::Result &result, int number, int line,
                       FrameLines::Format format)
{
    return RunResultText::lines(result, number, line, format).join(u'\n');
}

int Replay::run(const Options &options)
{
    // The error includes the data path of autoReply.jsn so the user can see where the lists were
    // loaded from.
    const std::shared_ptr<AutoReplyList> list =
        AutoReplyManager::instance().findByName(options.list);
    if (!list) {
        CliOutput::err(
            tr("没有名为“%1”的自动回复列表 (%2)")
                .arg(options.list, MConfig::instance().dataPath(QStringLiteral("autoReply.jsn"))));
        return kFailed;
    }
    FrameLines::Parsed parsed;
    if (!readFrames(options, &parsed))
        return kFailed;

    AutoReplyRunner runner(*list);
    int failedFrames = 0;
    // Every frame runs even after one fails. parsed.lines[i] is frame i's line in the file, and
    // the printed number starts at 1.
    for (qsizetype i = 0; i < parsed.frames.size(); ++i) {
        const AutoReplyRunner::Result result = runner.run(parsed.frames[i]);
        CliOutput::out(report(result, int(i + 1), parsed.lines[i], options.format));
        failedFrames += result.ok() ? 0 : 1;
    }
    CliOutput::out(tr("共 %1 帧, %2 帧有脚本错误").arg(parsed.frames.size()).arg(failedFrames));
    // Five frames with one script error print "共 5 帧, 1 帧有脚本错误" and return kFailed.
    return failedFrames == 0 ? 0 : kFailed;
}
