#pragma once

#include "vl_lib/com/entry/com.h"

#include <QPointer>

#include <memory>

class PnlCom;

// One terminal tab: a port entry and the terminal panel made for it. The panel belongs to
// the terminal tabs panel, which discards it with the tab.
class ShowCom {
public:
    std::shared_ptr<Com> com;
    QPointer<PnlCom> panel;
};
