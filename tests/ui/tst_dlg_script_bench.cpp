// The script workbench: frames typed into it run through the rules on a thread of their own,
// one row per frame with replies, logs and errors, the selected row's details below; a
// reload runs the changed script file; frames load from receive files and are kept per list;
// it opens from the rule dialog's script view and from the list editor.

#include "support/script_files.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_autorpl_item.h"
#include "ui/dialogs/dlg_autorpl_list.h"
#include "ui/dialogs/dlg_script_bench.h"
#include "ui/dialogs/file_picker.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_run_job.h"
#include "vl_lib/com/managers.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace UiSteps;

namespace {

// Builds a rule of match type Head whose match and reply are both hex text. For example,
// plainRule("01", "aa bb") answers any frame starting with byte 01, such as "01 03 00", with bytes
// aa bb.
std::shared_ptr<AutoReply> plainRule(const QString &match, const QString &reply)
{
    AutoReply::Fields fields;
    fields.matchType = AutoReply::MatchType::Head;
    fields.recvMatch = match;
    fields.recvMatchHex = true;
    fields.sendStr = reply;
    fields.sendHex = true;
    return std::make_shared<AutoReply>(fields);
}

// The state s is what the previous call returned, and it is absent on the first frame, so n counts
// 1, 2, … within a run. The reply [0x41, n] is shown as "41 01", then "41 02", with the log text
// "frame n".
const char *kCounter =
    "function parse(f, s) {\n  var n = s && s.n ? s.n + 1 : 1;\n"
    "  return {rpl: [0x41, n], log: 'frame ' + n, n: n};\n}\n";
// The throw sits on the script's third line, which is where "第 3 行" in the expected error texts
// comes from. Any frame whose first byte is not 2 gets that byte back as its reply.
const char *kThrows =
    "function parse(f) {\n  if (f[0] == 2)\n    throw new TypeError('bad ' + f[0]);\n  return [f[0]];\n}\n";
// A frame starting with 02 never returns, so the workbench has to stop it on its own. Any other
// frame gets its first byte echoed, so a later "01" still produces a row.
const char *kEndless = "function parse(f) { if (f[0] == 2) { for (;;) {} } return [f[0]]; }";

} // namespace

// Lets the data columns of runShowsOneRowPerFrame hold a std::shared_ptr<AutoReplyList>.
Q_DECLARE_METATYPE(std::shared_ptr<AutoReplyList>)

class TestDlgScriptBench : public QObject {
    Q_OBJECT

    Managers m_managers;
    // Made the data folder in initTestCase. It lives for the whole test case, so the frames the
    // workbench saves land in it.
    QTemporaryDir m_data;
    // Writes script files; rule() turns script source text into a rule that runs it.
    ScriptFiles m_scripts;
    // Made lazily by showWindow and dropped in cleanup, so each test function starts with a fresh
    // host window.
    std::unique_ptr<QWidget> m_window;

    // Shows the workbench in a dialog whose only button is close, passing the list's name as its
    // second argument. That name is what framesKeptPerList relies on to keep frames apart. Returns
    // null when no first-level dialog appears.
    DlgScriptBench *open(const std::shared_ptr<AutoReplyList> &rules)
    {
        showWindow();
        ShowDialog::withContent(m_window.get(), {WHBtn::close()},
                                new DlgScriptBench(rules, rules->name), QStringLiteral("脚本工作台"));
        return bodyOf<DlgScriptBench>(waitForDialog(m_window.get(), 1));
    }
    void showWindow()
    {
        // framesKeptPerList calls open three times in one test; this early return keeps the same
        // window for all three.
        if (m_window)
            return;
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 700);
        m_window->show();
        // A failed QVERIFY here returns only from this helper; the test goes on and fails at its
        // next check.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Types lines of text as a user does, Return between them.
    static void typeLines(QWidget *edit, const QString &text)
    {
        // Splitting on '\n' keeps empty lines, so "a\n\nb" becomes "a", Return, Return, "b", the
        // same keys a user would press.
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, lines[i]);
        }
    }
    // Types the frames, presses "运行" and waits for the run to end.
    static bool typeAndRun(DlgScriptBench *bench, const QString &frames)
    {
        bench->framesEdit()->clear();
        typeLines(bench->framesEdit(), frames);
        // The spy is made before the click so a runFinished sent during the click is not missed.
        QSignalSpy finished(bench, &DlgScriptBench::runFinished);
        QTest::mouseClick(bench->runButton(), Qt::LeftButton);
        // True only if runFinished arrives within 20 seconds.
        return finished.wait(20000);
    }
    static QString cell(const DlgScriptBench *bench, int row, int column)
    {
        // A cell that was never set gives an empty text, which the expected rows use for "no logs"
        // and "no error".
        const QTableWidgetItem *item = bench->table()->item(row, column);
        return item ? item->text() : QString();
    }

private slots:
    void initTestCase() { QVERIFY(TestData::useDataDir(m_data.path())); }
    // The workbench's last frames are written before the data folder goes.
    void cleanupTestCase() { TestFiles::waitForSaves(); }
    // Clears any fake file opener a test installed, closes its dialogs, then flushes deleteLater
    // calls so no dialog outlives the test.
    void cleanup()
    {
        FilePicker::setOpener({});
        if (m_window)
            closeAllDialogs(m_window.get());
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void runShowsOneRowPerFrame_data();
    void runShowsOneRowPerFrame();
    void detailsShowRepliesStateAndStack();
    void endlessScriptStoppedWhileTheDialogAnswers();
    void closingMidRunCancelsWithoutWaiting();
    void badLineNamedAndNothingRuns();
    void reloadRunsTheChangedScript();
    void loadFromReceiveFile();
    void framesKeptPerList();
    void opensFromRuleDialogAndListEditor();
};

void TestDlgScriptBench::runShowsOneRowPerFrame_data()
{
    QTest::addColumn<std::shared_ptr<AutoReplyList>>("rules");
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("frames");
    // Per row: frame, replies, logs, errors.
    QTest::addColumn<QList<QStringList>>("rows");

    // Both rules match "01 03 00", and their replies are joined by " | " in rule order. The "#
    // comment" line and the empty line give no row. "02" matches neither rule and shows "(无回复)".
    QTest::newRow("plain list, hex")
        << std::make_shared<AutoReplyList>(
               QStringLiteral("plain"), QList{plainRule("01", "aa bb"), plainRule("01 03", "cc")})
        << false << "01 03 00\n# comment\n\n02"
        << QList<QStringList>{{"01 03 00", "aa bb | cc", "", ""}, {"02", "(无回复)", "", ""}};
    // Text frames: "AT" is sent as its characters. The counter's state carries from the first
    // frame to the second, giving 41 01 and then 41 02.
    QTest::newRow("script with state, text frames")
        << std::make_shared<AutoReplyList>(QStringLiteral("count"), QList{m_scripts.rule(kCounter)})
        << true << "AT\nAT+GMR"
        << QList<QStringList>{{"AT", "41 01", "frame 1", ""}, {"AT+GMR", "41 02", "frame 2", ""}};
    QTest::newRow("throwing script")
        << std::make_shared<AutoReplyList>(QStringLiteral("throws"), QList{m_scripts.rule(kThrows)})
        << false << "01\n02\n03"
        << QList<QStringList>{{"01", "01", "", ""},
                              {"02", "(无回复)", "", "第 3 行: TypeError: bad 2"},
                              {"03", "03", "", ""}};
}

void TestDlgScriptBench::runShowsOneRowPerFrame()
{
    QFETCH(std::shared_ptr<AutoReplyList>, rules);
    QFETCH(bool, text);
    QFETCH(QString, frames);
    QFETCH(QList<QStringList>, rows);

    DlgScriptBench *bench = open(rules);
    QVERIFY(bench);
    // The format is chosen before typing, because it decides how each line is read.
    QTest::mouseClick(text ? bench->textChoice() : bench->hexChoice(), Qt::LeftButton);
    QVERIFY(typeAndRun(bench, frames));
    // Rows match frames, not typed lines: four lines in the plain case give two rows.
    QCOMPARE(bench->table()->rowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 4; ++c)
            QCOMPARE(cell(bench, r, c), rows[r][c]);
    }
    // Counts rows with a non-empty error column. The throwing case gives the status "3 帧, 1 帧出错";
    // the other cases report 0 failed frames.
    const qsizetype failed = std::count_if(rows.cbegin(), rows.cend(),
                                           [](const QStringList &row) { return !row[3].isEmpty(); });
    QCOMPARE(bench->statusLabel()->text(),
             QStringLiteral("%1 帧, %2 帧出错").arg(rows.size()).arg(failed));
    // Once the run ends, the button's label goes back from stop to run.
    QCOMPARE(bench->runButton()->label(), QStringLiteral("运行"));
}

void TestDlgScriptBench::detailsShowRepliesStateAndStack()
{
    const auto counter = m_scripts.rule(kCounter);
    const auto throws = m_scripts.rule(kThrows);
    // The rule order is throws, then counter. For frame "0d 0a", the throwing rule echoes 0d as
    // reply 1 and the counter adds 41 01 as reply 2. Bytes that cannot be printed appear escaped
    // in the text lines: \r\n, \r, A\x01.
    DlgScriptBench *bench = open(std::make_shared<AutoReplyList>(QStringLiteral("d"), QList{throws, counter}));
    QVERIFY(bench);
    QVERIFY(typeAndRun(bench, QStringLiteral("0d 0a\n02")));
    // The first row is selected by the run.
    QString details = bench->detailView()->toPlainText();
    QVERIFY2(details.contains(QStringLiteral("帧 1 (第 1 行): 0d 0a\n  文本: \\r\\n")), qPrintable(details));
    QVERIFY2(details.contains(QStringLiteral("  回复 1: 0d\n    文本: \\r\n  回复 2: 41 01\n    文本: A\\x01")),
             qPrintable(details));
    // The counter's returned state is shown as indented JSON under "状态".
    QVERIFY2(details.contains(QStringLiteral("  状态:\n    {\n      \"n\": 1\n    }")), qPrintable(details));

    bench->table()->selectRow(1);
    details = bench->detailView()->toPlainText();
    QVERIFY2(details.contains(QStringLiteral("  脚本错误 (规则 1, %1 第 3 行): TypeError: bad 2")
                                  .arg(*throws->sendScriptFile())),
             qPrintable(details));
    QVERIFY2(details.contains(
                 QStringLiteral("bad 2\n      at parse (%1:3)").arg(*throws->sendScriptFile())),
             qPrintable(details));
}

void TestDlgScriptBench::endlessScriptStoppedWhileTheDialogAnswers()
{
    DlgScriptBench *bench =
        open(std::make_shared<AutoReplyList>(QStringLiteral("e"), QList{m_scripts.rule(kEndless)}));
    QVERIFY(bench);
    // Frame 1 hangs, frame 2 is echoed, and frames 3 to 5 hang again.
    typeLines(bench->framesEdit(), QStringLiteral("02\n01\n02\n02\n02"));
    QSignalSpy finished(bench, &DlgScriptBench::runFinished);
    QTest::mouseClick(bench->runButton(), Qt::LeftButton);
    // The click returns at once: the run goes on while the dialog takes events and shows
    // each row as it comes.
    QVERIFY(bench->isRunning());
    QCOMPARE(bench->runButton()->label(), QStringLiteral("停止"));
    // The first frame's row must appear while the run still goes on, and its error must read
    // "stopped after", meaning the workbench cut that frame off.
    QTRY_COMPARE_WITH_TIMEOUT(bench->table()->rowCount(), 2, 20000);
    QVERIFY(bench->isRunning());
    QVERIFY2(cell(bench, 0, 3).contains(QStringLiteral("stopped after")), qPrintable(cell(bench, 0, 3)));
    QCOMPARE(cell(bench, 1, 1), QStringLiteral("01"));
    // "停止" ends the run after the frame in progress; no later row comes, also once the
    // stopped run has ended.
    const QPointer<AutoReplyRunJob> job = bench->findChild<AutoReplyRunJob *>();
    QVERIFY(job);
    // The second click on the button, now labelled "停止", stops the run. runFinished has already
    // fired once the click returns, without waiting for the frame in progress, and the status
    // counts all 5 typed frames.
    QTest::mouseClick(bench->runButton(), Qt::LeftButton);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!bench->isRunning());
    QVERIFY2(bench->statusLabel()->text().contains(QStringLiteral("已停止, 共 5 帧")),
             qPrintable(bench->statusLabel()->text()));
    const int rows = bench->table()->rowCount();
    QVERIFY(rows < 5);
    // After the job is gone, and its pending events are handled, no late result adds a row:
    // results from the stopped run are dropped.
    QTRY_VERIFY_WITH_TIMEOUT(job.isNull(), 20000);
    QCoreApplication::processEvents();
    QCOMPARE(bench->table()->rowCount(), rows);
}

void TestDlgScriptBench::closingMidRunCancelsWithoutWaiting()
{
    DlgScriptBench *bench =
        open(std::make_shared<AutoReplyList>(QStringLiteral("e"), QList{m_scripts.rule(kEndless)}));
    QVERIFY(bench);
    typeLines(bench->framesEdit(), QStringLiteral("02\n02\n02\n02\n02\n02"));
    QTest::mouseClick(bench->runButton(), Qt::LeftButton);
    // Waiting for the first row makes sure the run has started and the second frame is in
    // progress.
    QTRY_COMPARE_WITH_TIMEOUT(bench->table()->rowCount(), 1, 20000);
    const QPointer<AutoReplyRunJob> job = bench->findChild<AutoReplyRunJob *>();
    QVERIFY(job);
    // Each frame runs into the one-second limit. Closing does not wait for the frame in
    // progress (the run outlives the dialog), and the run ends after that frame instead of
    // running the four frames left.
    closeAllDialogs(m_window.get());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(job);
    QVERIFY(job->isCancelled());
    // 2.5 seconds allows for the frame in progress but not for four more one-second frames, so a
    // job that kept running would fail here.
    QTRY_VERIFY_WITH_TIMEOUT(job.isNull(), 2500);
}

void TestDlgScriptBench::badLineNamedAndNothingRuns()
{
    DlgScriptBench *bench = open(std::make_shared<AutoReplyList>(QStringLiteral("b"), QList{plainRule("01", "aa")}));
    QVERIFY(bench);
    // The first line is valid and the second is not; still no frame runs at all.
    typeLines(bench->framesEdit(), QStringLiteral("01\n01 0x"));
    // run() checks every line before anything starts; it returns false and names the first bad
    // line and its text in the status.
    QVERIFY(!bench->run());
    QVERIFY2(bench->statusLabel()->text().startsWith(QStringLiteral("第 2 行: “0x”")),
             qPrintable(bench->statusLabel()->text()));
    QCOMPARE(bench->table()->rowCount(), 0);
    QVERIFY(!bench->isRunning());
}

void TestDlgScriptBench::reloadRunsTheChangedScript()
{
    const QString path = m_scripts.write(QStringLiteral("reload.js"), "function parse(f) { return [1]; }");
    // ruleFor makes a rule that points at the script file by path, so changes to the file are seen
    // on reload.
    auto rules = std::make_shared<AutoReplyList>(QStringLiteral("r"), QList{ScriptFiles::ruleFor(path)});
    DlgScriptBench *bench = open(rules);
    QVERIFY(bench);
    QVERIFY(bench->scriptLabel()->text().contains(path));
    QVERIFY(typeAndRun(bench, QStringLiteral("05")));
    QCOMPARE(cell(bench, 0, 1), QStringLiteral("01"));

    // Rewrites the same file after the first run.
    m_scripts.write(QStringLiteral("reload.js"), "function parse(f) { return [2, f[0]]; }");
    QSignalSpy finished(bench, &DlgScriptBench::runFinished);
    // Reload reads the changed file and runs the frames again on its own; the spy waits for that
    // run.
    QTest::mouseClick(bench->reloadButton(), Qt::LeftButton);
    QVERIFY(finished.wait(20000));
    // The table is replaced, not appended to. Frame 05 through [2, f[0]] gives "02 05".
    QCOMPARE(bench->table()->rowCount(), 1);
    QCOMPARE(cell(bench, 0, 1), QStringLiteral("02 05"));
}

void TestDlgScriptBench::loadFromReceiveFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recv.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A receive file with timestamps. Only the two RECV lines should load; the SEND line is
    // skipped.
    file.write("[10:00:00.001 RECV:]01 03\n[10:00:00.002 SEND:]aa bb\n[10:00:01.000 RECV:]02\n");
    file.close();
    // The fake opener answers only open requests, with the prepared path; any other request gets
    // no answer.
    FilePicker::setOpener([path](QWidget *, FilePicker::Mode mode, const FilePicker::Chosen &chosen) {
        if (mode == FilePicker::Mode::open)
            chosen(path);
    });
    DlgScriptBench *bench = open(std::make_shared<AutoReplyList>(QStringLiteral("f"), QList{plainRule("01", "aa bb")}));
    QVERIFY(bench);
    // Text is chosen first so the test can see that loading switches the format to hex.
    QTest::mouseClick(bench->textChoice(), Qt::LeftButton);
    QTest::mouseClick(bench->loadButton(), Qt::LeftButton);
    QTRY_COMPARE(bench->framesEdit()->toPlainText(), QStringLiteral("01 03\n02"));
    QVERIFY(bench->hexChoice()->isChecked());
    QCOMPARE(bench->statusLabel()->text(), QStringLiteral("已载入接收文件 recv.txt 的 2 行接收数据"));
    QSignalSpy finished(bench, &DlgScriptBench::runFinished);
    QTest::mouseClick(bench->runButton(), Qt::LeftButton);
    QVERIFY(finished.wait(20000));
    QCOMPARE(bench->table()->rowCount(), 2);
    // Frame "01 03" starts with 01, so the rule answers it.
    QCOMPARE(cell(bench, 0, 1), QStringLiteral("aa bb"));

    // A missing file makes loadFile return false and put "找不到文件" at the start of the status.
    QVERIFY(!bench->loadFile(dir.filePath(QStringLiteral("none.txt"))));
    QVERIFY(bench->statusLabel()->text().startsWith(QStringLiteral("找不到文件")));
}

void TestDlgScriptBench::framesKeptPerList()
{
    // The frames and the format are kept under the list name passed to the workbench. The same
    // list object is opened again later to read them back.
    const auto modbus = std::make_shared<AutoReplyList>(QStringLiteral("modbus"), QList{plainRule("01", "aa")});
    DlgScriptBench *bench = open(modbus);
    QVERIFY(bench);
    QTest::mouseClick(bench->textChoice(), Qt::LeftButton);
    typeLines(bench->framesEdit(), QStringLiteral("hello\nworld"));
    closeAllDialogs(m_window.get());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    bench = open(std::make_shared<AutoReplyList>(QStringLiteral("other"), QList{plainRule("01", "aa")}));
    QVERIFY(bench);
    // A list that has never been used starts empty and in hex.
    QCOMPARE(bench->framesEdit()->toPlainText(), QString());
    QVERIFY(bench->hexChoice()->isChecked());
    closeAllDialogs(m_window.get());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    bench = open(modbus);
    QVERIFY(bench);
    QCOMPARE(bench->framesEdit()->toPlainText(), QStringLiteral("hello\nworld"));
    QVERIFY(bench->textChoice()->isChecked());
}

void TestDlgScriptBench::opensFromRuleDialogAndListEditor()
{
    showWindow();
    const QString path = m_scripts.write(QStringLiteral("open.js"), "function parse(f) { return [7]; }");
    auto list = std::make_shared<AutoReplyList>(QStringLiteral("two"),
                                                QList{plainRule("01", "aa"), ScriptFiles::ruleFor(path)});
    // A list editor with a plain rule and a script rule. Its bench button runs the whole list, so
    // frame 01 gets "aa | 07".
    ShowDialog::withContent(m_window.get(), {WHBtn::ok(), WHBtn::cancel()}, new DlgAutorplList(list),
                            QStringLiteral("编辑"));
    auto *editor = bodyOf<DlgAutorplList>(waitForDialog(m_window.get(), 1));
    QVERIFY(editor);
    QTest::mouseClick(editor->benchButton(), Qt::LeftButton);
    DlgScriptBench *bench = bodyOf<DlgScriptBench>(waitForDialog(m_window.get(), 2));
    QVERIFY(bench);
    QVERIFY(typeAndRun(bench, QStringLiteral("01")));
    QCOMPARE(cell(bench, 0, 1), QStringLiteral("aa | 07"));
    // Closing the workbench leaves the list editor open as the only dialog.
    QVERIFY(press(waitForDialog(m_window.get(), 2), QString(WHBtn::kClose)));
    QVERIFY(waitForDialog(m_window.get(), 1));

    // The rule dialog runs the rule as its fields now read, before "确定".
    editor->editAutoReply(1, list->autoReply[1]);
    auto *item = bodyOf<DlgAutorplItem>(waitForDialog(m_window.get(), 2));
    QVERIFY(item);
    // The rule dialog knows the list's name, which is the name the workbench receives.
    QCOMPARE(item->listName, QStringLiteral("two"));
    const QString other = m_scripts.write(QStringLiteral("other.js"), "function parse(f) { return [8]; }");
    item->scriptField()->setText(other);
    QTest::mouseClick(item->benchButton(), Qt::LeftButton);
    bench = bodyOf<DlgScriptBench>(waitForDialog(m_window.get(), 3));
    QVERIFY(bench);
    QVERIFY(typeAndRun(bench, QStringLiteral("01")));
    // The workbench runs the script typed into the field (returns 8), not the one stored in the
    // rule. The stored rule still names the first file because nothing was confirmed.
    QCOMPARE(cell(bench, 0, 1), QStringLiteral("08"));
    QCOMPARE(*list->autoReply[1]->sendScriptFile(), path);
}

QTEST_MAIN(TestDlgScriptBench)
#include "tst_dlg_script_bench.moc"
