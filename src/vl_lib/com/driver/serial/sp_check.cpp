#include "vl_lib/com/driver/serial/sp_check.h"

VlError SpCheck::error(int result, const char *what)
{
    // The last error code is the system's errno, which only means something for
    // SP_ERR_FAIL; argument and memory errors carry no system code.
    QString message;
    int code = result;
    if (result == SP_ERR_FAIL) {
        code = sp_last_error_code();
        char *text = sp_last_error_message();
        if (text) {
            message = QString::fromLocal8Bit(text);
            sp_free_error_message(text);
        }
    }
    if (message.isEmpty()) {
        switch (result) {
        case SP_ERR_ARG:
            message = QStringLiteral("invalid argument");
            break;
        case SP_ERR_MEM:
            message = QStringLiteral("out of memory");
            break;
        case SP_ERR_SUPP:
            message = QStringLiteral("not supported");
            break;
        default:
            message = QStringLiteral("failed");
            break;
        }
    }
    return VlError(QLatin1String(what) + QStringLiteral(": ") + message, code);
}

int SpCheck::check(int result, const char *what)
{
    if (result < 0)
        throw error(result, what);
    return result;
}
