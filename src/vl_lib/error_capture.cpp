/*
 * Turns an exception pointer into text and writes it to the diagnostic log in one of two shapes,
 * each with a stack trace from traceOrHere. reportGlobal also prints the text to standard error
 * and logs it under MDATA, while reportToolkit logs a compact JSON object under the tag exception.
 * Both handlers catch any failure of their own and fall back to one fixed line on standard error,
 * which lets them stay noexcept.
 */
#include "vl_lib/error_capture.h"

#include "vl_lib/mlog.h"
#include "vl_lib/stack_trace.h"
#include "vl_lib/vl_error.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

QString traceOrHere()
{
    // The stack of the throw when the runtime recorded one, else where it was caught.
    QString trace = StackTrace::ofLastThrow();
    return trace.isEmpty() ? StackTrace::current(2) : trace;
}

} // namespace

QString ErrorCapture::describe(std::exception_ptr error)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is found; the first matching handler
        // wins, so VlError is tried before the generic std::exception handler.
        std::rethrow_exception(error);
    } catch (const VlError &e) {
        // A nonzero code is appended, so message "timeout" with code 5 gives "timeout (code 5)".
        return e.code() != 0 ? QStringLiteral("%1 (code %2)").arg(e.message()).arg(e.code())
                             : e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

void ErrorCapture::reportGlobal(std::exception_ptr error) noexcept
{
    if (!error)
        return;
    try {
        const QString text = describe(error);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        MLog::e(QStringLiteral("MDATA"), text + QStringLiteral("\nTrackTrace::") + traceOrHere());
    } catch (...) {
        std::fputs("[error]MDATA::failure while logging an error\n", stderr);
    }
}

void ErrorCapture::reportToolkit(std::exception_ptr error) noexcept
{
    if (!error)
        return;
    try {
        const QString trace = traceOrHere();
        nlohmann::ordered_json details;
        details["exception"] = describe(error).toStdString();
        // An empty trace is stored as the string "null", not as a JSON null.
        details["stackTrace"] = trace.isEmpty() ? std::string("null") : trace.toStdString();
        MLog::e(QStringLiteral("exception"),
                QString::fromStdString(
                    details.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    } catch (...) {
        std::fputs("[error]exception::failure while logging an error\n", stderr);
    }
}
