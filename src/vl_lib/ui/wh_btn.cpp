#include "vl_lib/ui/wh_btn.h"

WHBtn WHBtn::ok()
{
    return {QStringLiteral("ok"), QStringLiteral("确定")};
}

WHBtn WHBtn::cancel()
{
    return {QStringLiteral("cancel"), QStringLiteral("取消")};
}

WHBtn WHBtn::close()
{
    return {QStringLiteral("close"), QStringLiteral("关闭")};
}
