#include "vl_lib/ui/wh_btn.h"

WHBtn WHBtn::ok()
{
    return {kOk, QStringLiteral("确定")};
}

WHBtn WHBtn::cancel()
{
    return {kCancel, QStringLiteral("取消")};
}

WHBtn WHBtn::close()
{
    return {kClose, QStringLiteral("关闭")};
}

WHBtn WHBtn::del()
{
    return {kDelete, QStringLiteral("删除")};
}
