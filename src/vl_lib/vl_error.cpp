#include "vl_lib/vl_error.h"

VlError::VlError(const QString &message, int code)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
{
}
