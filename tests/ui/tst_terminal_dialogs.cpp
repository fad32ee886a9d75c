// The terminal panel's two dialogs on their own: the quick command editor's check and the
// receive-save dialog's check and file choice.

#include "support/ui_steps.h"
#include "ui/dialogs/dlg_com_save.h"
#include "ui/dialogs/dlg_quickcmd_edit.h"
#include "ui/dialogs/file_picker.h"
#include "ui/items/item_icon_button.h"
#include "vl_lib/ui/item_row_text_field.h"

#include <QLineEdit>
#include <QTest>

#include <optional>

using UiSteps::click;

class TestTerminalDialogs : public QObject {
    Q_OBJECT

private slots:
    void quickCmdDialogChecks_data();
    void quickCmdDialogChecks();
    void saveDialogChecks_data();
    void saveDialogChecks();
    void saveDialogPicksPath();
};

void TestTerminalDialogs::quickCmdDialogChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("both empty") << ""
                                << ""
                                << "请输入发送数据!";
    QTest::newRow("name empty") << ""
                                << "AT"
                                << "请输入名称!";
    QTest::newRow("blanks") << " "
                            << "  "
                            << "";
}

void TestTerminalDialogs::quickCmdDialogChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, data);
    QFETCH(QString, refusal);
    DlgQuickCmdEdit dlg(QStringLiteral("old"), QStringLiteral("old"), false, false);
    dlg.nameRow()->setText(name);
    dlg.sendRow()->setText(data);
    const std::optional<QString> result = dlg.runCheck();
    QCOMPARE(result.value_or(QString()), refusal);
    QCOMPARE(dlg.name, refusal.isEmpty() ? name : QStringLiteral("old"));
    QCOMPARE(dlg.sendStr, refusal.isEmpty() ? data : QStringLiteral("old"));
}

void TestTerminalDialogs::saveDialogChecks_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("empty") << ""
                           << "请输入保存文件";
    QTest::newRow("blanks") << "   "
                            << "";
    QTest::newRow("template") << "/log/%S_%Y.txt"
                              << "";
}

void TestTerminalDialogs::saveDialogChecks()
{
    QFETCH(QString, entered);
    QFETCH(QString, refusal);
    DlgComSave dlg(QStringLiteral("/proposed/%S.log"));
    QCOMPARE(dlg.nameField()->text(), QStringLiteral("/proposed/%S.log"));
    dlg.nameField()->setText(entered);
    QCOMPARE(dlg.runCheck().value_or(QString()), refusal);
    QCOMPARE(dlg.fileName, refusal.isEmpty() ? entered : QStringLiteral("/proposed/%S.log"));
}

void TestTerminalDialogs::saveDialogPicksPath()
{
    std::optional<QString> answer = QStringLiteral("C:\\logs\\a.txt");
    FilePicker::setOpener([&](QWidget *, FilePicker::Mode mode, FilePicker::Chosen chosen) {
        QCOMPARE(mode, FilePicker::Mode::save);
        if (answer)
            chosen(*answer);
    });
    DlgComSave dlg(QStringLiteral("/t/%S.log"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    click(dlg.fileButton());
    QCOMPARE(dlg.nameField()->text(), QStringLiteral("C:/logs/a.txt"));
    answer.reset();
    click(dlg.fileButton());
    QCOMPARE(dlg.nameField()->text(), QStringLiteral("C:/logs/a.txt"));
    FilePicker::setOpener({});
}

QTEST_MAIN(TestTerminalDialogs)
#include "tst_terminal_dialogs.moc"
