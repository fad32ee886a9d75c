#include "vl_lib/ui/dlg_mine.h"

DlgMine::DlgMine(QWidget *parent) : QWidget(parent) {}

std::optional<QString> DlgMine::runCheck()
{
    if (!check)
        check = [this] { return _doCheck(); };
    return check();
}

std::optional<QString> DlgMine::_doCheck()
{
    return std::nullopt;
}
