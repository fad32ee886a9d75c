#pragma once

// A terminal panel in a shown window, its port entry the only one of the port list
// (header only: needs the widget library).

#include "support/test_data.h"
#include "ui/panels/pnl_com.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"

#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

class TerminalWindow {
public:
    // Shows the panel of entry in a 900 x 600 window; false when the window is not exposed.
    bool open(std::shared_ptr<Com> entry)
    {
        com = std::move(entry);
        ComManager::instance().coms = {com};
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        auto *layout = new QVBoxLayout(window.get());
        panel = new PnlCom(com);
        layout->addWidget(panel);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // The panel of a closed port ("/dev/ttyNone0"), with ten empty quick slots and the
    // receive-log template "/testLog/S_%S.log".
    bool openClosedPort()
    {
        TestData::emptyQuickSlots();
        MConfig::instance().fileLog = QStringLiteral("/testLog/S_%S.log");
        return open(std::make_shared<Com>(QStringLiteral("/dev/ttyNone0")));
    }

    // Destroys the window and the entry, and what they left to be deleted later.
    void close()
    {
        panel = nullptr;
        window.reset();
        com.reset();
        ComManager::instance().coms.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<Com> com;
    std::unique_ptr<QWidget> window;
    PnlCom *panel = nullptr;
};
