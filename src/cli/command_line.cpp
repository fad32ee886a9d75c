/*
 * Parses the arguments with QCommandLineParser, then checks them in a fixed order: parse errors
 * and stray arguments, then help and version (which win over everything else), then that at most
 * one mode is set and that the dependent options come with their mode. Only then does it dispatch
 * to listing ports, the headless simulator or a replay. Each failure goes through usageError, so
 * every command-line mistake exits with kUsage. Replay loads the log, the configuration and the
 * auto-reply lists itself; headless leaves start-up to Managers::runStartup.
 */
#include "cli/command_line.h"

#include "cli/cli_application.h"
#include "cli/cli_output.h"
#include "cli/headless_session.h"
#include "cli/replay.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/driver/serial/serial_port_info.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/mlog.h"
#include "vl_lib/quit_signals.h"
#include "vl_lib/vl_error.h"

#include <QCommandLineParser>
#include <QLoggingCategory>

#include <csignal>

#ifndef VL_VERSION
#error "VL_VERSION is the build's version, set by CMake"
#endif

namespace {

// The option's name as typed: "-x" or "--name".
QString typed(const QString &name)
{
    // One-letter names get one dash, longer ones two: "h" gives "-h", "port" gives "--port".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The option among valueOptions that ends the arguments without its value, if any.
QString missingValue(const QStringList &arguments, const QStringList &valueOptions)
{
    // arguments[0] is the program itself, so a list holding only it has no option to check.
    if (arguments.size() < 2)
        return {};
    // Only the last argument can lack its value, because the parser takes any following argument
    // as the value; "--replay f.txt --list" gives "--list".
    const QString &last = arguments.last();
    for (const QString &name : valueOptions) {
        if (last == typed(name))
            return last;
    }
    return {};
}

} // namespace

QString CommandLine::helpText()
{
    // The option list and the exit statuses in this text have to be kept in step with the checks
    // in run.
    return tr("用法: varnaline [选项]\n"
              "\n"
              "不带选项时打开程序窗口。带选项时不开窗口, 也不需要显示器。\n"
              "数据文件从当前工作目录下的 mdata 读取, 和窗口一样; 这里的选项不修改它们。\n"
              "\n"
              "选项:\n"
              "  -h, --help             显示这段说明后退出\n"
              "  -v, --version          显示版本后退出\n"
              "  --list-ports           列出系统的串口 (描述、USB 标识), 每行一个, 然后退出\n"
              "  --headless             设备模拟: 不开窗口, 连接开启了自动回复的端口条目,\n"
              "                         按它们的设置分帧、自动回复、运行脚本、记录接收文件和\n"
              "                         脚本日志, 直到收到 SIGINT (Ctrl+C) 或 SIGTERM\n"
              "  --port <id或端口名>   和 --headless 一起用: 只连接这个端口条目 (不论自动\n"
              "                         回复是否开启); 可以给多次\n"
              "  --keep-going           和 --headless 一起用: 有端口打不开时其余端口照常运行\n"
              "  --replay <帧文件>      把帧文件里的帧 (每行一帧) 依次交给自动回复列表, 不用\n"
              "                         端口; 打印每帧的回复、脚本日志、状态和脚本错误\n"
              "  --list <名称>          和 --replay 一起用: 自动回复列表的名称\n"
              "  --text                 和 --replay 一起用: 帧按文本读 (默认按十六进制,\n"
              "                         例如 01 03 00 00 00 0A C5 CD; # 开头的行是注释)\n"
              "\n"
              "退出状态:\n"
              "  0  完成\n"
              "  1  回放中有脚本错误, 或帧文件、列表不能用\n"
              "  2  命令行有误\n"
              "  3  有端口打不开 (--headless, 没有 --keep-going)");
}

int CommandLine::usageError(const QString &message)
{
    // Both lines go to standard error, so nothing on standard output is mixed with them.
    CliOutput::err(QStringLiteral("varnaline: ") + message);
    CliOutput::err(tr("用 varnaline --help 查看可用的选项。"));
    return kUsage;
}

int CommandLine::run(int argc, char **argv)
{
    // Must exist before QCoreApplication::arguments() is read below.
    CliApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Varnaline"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VL_VERSION));
    // The informal console traces would bury the lines these modes print; QT_LOGGING_RULES
    // ("vl.trace.debug=true") brings them back.
    QLoggingCategory::setFilterRules(QStringLiteral("vl.trace.debug=false"));

    // The descriptions are empty because --help prints helpText, not the parser's own help.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, {});
    const QCommandLineOption listPortsOption(QStringLiteral("list-ports"), {});
    const QCommandLineOption headlessOption(QStringLiteral("headless"), {});
    // port, replay and list take a value; port may be given more than once, and values() collects
    // every one.
    const QCommandLineOption port(QStringLiteral("port"), {}, QStringLiteral("port"));
    const QCommandLineOption keepGoing(QStringLiteral("keep-going"), {});
    const QCommandLineOption replay(QStringLiteral("replay"), {}, QStringLiteral("file"));
    const QCommandLineOption list(QStringLiteral("list"), {}, QStringLiteral("name"));
    const QCommandLineOption text(QStringLiteral("text"), {});
    QCommandLineParser parser;
    parser.addOptions(
        {help, version, listPortsOption, headlessOption, port, keepGoing, replay, list, text});

    const QStringList arguments = QCoreApplication::arguments();
    if (!parser.parse(arguments)) {
        // The names come back without dashes, so typed puts them back; "--foo" is reported as
        // "--foo".
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return usageError(tr("未知选项 %1").arg(typed(unknown.first())));
        const QString missing = missingValue(
            arguments, {QStringLiteral("port"), QStringLiteral("replay"), QStringLiteral("list")});
        return usageError(missing.isEmpty() ? parser.errorText()
                                            : tr("选项 %1 后面缺少值").arg(missing));
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(tr("多余的参数 %1").arg(parser.positionalArguments().first()));
    // Checked before the mode rules, so "--help --headless --replay x" still prints the help and
    // exits 0.
    if (parser.isSet(help)) {
        CliOutput::out(helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        CliOutput::out(QStringLiteral("Varnaline ") + QStringLiteral(VL_VERSION));
        return 0;
    }

    // Each set mode counts one; "--headless --replay f" gives 2 and is refused.
    const int modes = int(parser.isSet(listPortsOption)) + int(parser.isSet(headlessOption)) +
                      int(parser.isSet(replay));
    if (modes > 1)
        return usageError(tr("--list-ports、--headless 和 --replay 只能用一个"));
    // Refused rather than ignored, so "--replay f --port 1" does not quietly run without the port.
    if (!parser.isSet(headlessOption) && (parser.isSet(port) || parser.isSet(keepGoing)))
        return usageError(tr("--port 和 --keep-going 只能和 --headless 一起用"));
    if (!parser.isSet(replay) && (parser.isSet(list) || parser.isSet(text)))
        return usageError(tr("--list 和 --text 只能和 --replay 一起用"));

    if (parser.isSet(listPortsOption))
        return listPorts();
    if (parser.isSet(headlessOption))
        return headless(parser.values(port), parser.isSet(keepGoing));
    // Reached by a replay, and also by a command line with no mode at all (such as "--list x"
    // alone being caught earlier, or no options), which gets this same message.
    if (!parser.isSet(list))
        return usageError(tr("--replay 需要用 --list <名称> 指定自动回复列表"));

    Managers managers;
    // The start-up steps up to the auto-reply lists, in their order; no port is used.
    ErrorCapture::run([] { MLog::instance().doInit(); });
    ErrorCapture::run([] { MConfig::instance().doInit(); });
    ErrorCapture::run([] { AutoReplyManager::instance().doLoad(); });
    // The replay's own status becomes the exit status; --text chooses the text format, otherwise
    // frames are read as hex.
    return Replay::run(
        Replay::Options{parser.value(replay), parser.value(list),
                        parser.isSet(text) ? FrameLines::Format::Text : FrameLines::Format::Hex});
}

int CommandLine::listPorts()
{
    QList<SerialPortInfo> ports;
    try {
        ports = SerialPortInfo::list();
    } catch (const VlError &error) {
        CliOutput::err(tr("列不出串口: %1").arg(error.message()));
        return kFailed;
    }
    // No ports is not an error: the notice goes to standard error and the status stays 0.
    if (ports.isEmpty())
        CliOutput::err(tr("没有找到串口"));
    for (const SerialPortInfo &info : std::as_const(ports))
        CliOutput::out(info.line());
    return 0;
}

int CommandLine::headless(const QStringList &ports, bool keepGoing)
{
    // A reader of the output that goes away (a log pipe) must not end the simulator: its
    // lines are then lost, the ports and files go on.
    std::signal(SIGPIPE, SIG_IGN);
    Managers managers;
    // SIGINT and SIGTERM end the loop below; then every port is closed and every file
    // written out.
    QuitSignals::install();
    Managers::runStartup();
    HeadlessSession session(HeadlessSession::Options{ports, keepGoing});
    // A nonzero status from start, such as a port that would not open, ends the run before the
    // event loop starts.
    if (const int status = session.start(); status != 0)
        return status;
    // Blocks until the quit signals end the loop; whatever exec returns, the status after stop is
    // 0.
    QCoreApplication::exec();
    session.stop();
    return 0;
}
