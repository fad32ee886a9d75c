#include "vl_lib/ui/wh_btn.h"

#include <QCoreApplication>

WHBtn WHBtn::ok()
{
    return {kOk, QCoreApplication::translate("WHBtn", "确定")};
}

WHBtn WHBtn::cancel()
{
    return {kCancel, QCoreApplication::translate("WHBtn", "取消")};
}

WHBtn WHBtn::close()
{
    return {kClose, QCoreApplication::translate("WHBtn", "关闭")};
}

WHBtn WHBtn::del()
{
    return {kDelete, QCoreApplication::translate("WHBtn", "删除")};
}
