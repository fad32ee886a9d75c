#pragma once

#include <QApplication>

// The application object. Exceptions that escape an event handler end here: those of
// widget input, layout and paint events go to the toolkit error handler ("exception"),
// those of timers, posted tasks and non-widget objects to the global one ("MDATA").
class VlApplication : public QApplication {
    Q_OBJECT
public:
    VlApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Start-up steps on the managers (see Managers), strictly one after the other:
    // diagnostic log, settings (data folder), auto-reply lists, port list and its activity
    // timer, quick commands, the interface language of the settings (Chinese unless English
    // is chosen, Qt's own texts with it). A step that fails is logged with
    // "MDATA" and the later steps
    // still run.
    static void runStartup();

    // The theme font: "微软雅黑" where installed, else an installed CJK family.
    static QFont themeFont();
};
