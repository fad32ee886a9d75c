// The modal dialog contract: wait, skip, check, keys, dismissal, stacking, and that the
// program keeps running while a dialog is open.

#include "support/ui_steps.h"
#include "vl_lib/ui/dialog_overlay.h"
#include "vl_lib/ui/dlg_mine.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/show_dialog.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// A content whose own check refuses while `refusal` is set and counts its runs.
class CountingContent : public DlgMine {
public:
    std::optional<QString> refusal;
    int checks = 0;
    QString result;

protected:
    std::optional<QString> _doCheck() override
    {
        ++checks;
        if (!refusal || refusal->isEmpty())
            result = QStringLiteral("accepted");
        return refusal;
    }
};

// Records what a dialog reported.
struct Outcome {
    int calls = 0;
    std::optional<QString> key;
};

} // namespace

using namespace UiSteps;

class TestShowDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void waitsBeforeShowing();
    void skippedWhenRequesterLeaves_data();
    void skippedWhenRequesterLeaves();
    void okRunsTheCheck_data();
    void okRunsTheCheck();
    void refusalShowsAlertAndKeepsDialog();
    void filledSlotReplacesOwnCheck();
    void otherKeysSkipTheCheck_data();
    void otherKeysSkipTheCheck();
    void clickOutsideClosesWithoutResult();
    void clickInsideKeepsDialog();
    void confirmAnswers_data();
    void confirmAnswers();
    void alertCloses();
    void requesterDestroyedWhileOpen();
    void requesterHiddenWhileOpen();
    void timersRunWhileOpen();
    void keysDoNotReachTheWindowBelow();

private:
    std::function<void(std::optional<QString>)> recorder();

    std::unique_ptr<QWidget> m_window;
    QWidget *m_requester = nullptr;
    QLineEdit *m_field = nullptr;
    Outcome m_outcome;
};

void TestShowDialog::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    auto *layout = new QVBoxLayout(m_window.get());
    m_requester = new QWidget(m_window.get());
    m_requester->setMinimumSize(100, 100);
    m_field = new QLineEdit(m_window.get());
    layout->addWidget(m_requester);
    layout->addWidget(m_field);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_outcome = Outcome();
}

void TestShowDialog::cleanup()
{
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::function<void(std::optional<QString>)> TestShowDialog::recorder()
{
    return [this](std::optional<QString> key) {
        ++m_outcome.calls;
        m_outcome.key = key;
    };
}

void TestShowDialog::waitsBeforeShowing()
{
    QElapsedTimer clock;
    clock.start();
    ShowDialog::alert(m_requester, QStringLiteral("hello"));
    QCOMPARE(ShowDialog::pendingCount(), 1);
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    DialogOverlay *dialog = waitForDialog(m_window.get());
    QVERIFY(dialog);
    QCOMPARE(ShowDialog::pendingCount(), 0);
    // Shown no sooner than the wait (coarse timers may fire up to 5 % early).
    QVERIFY2(clock.elapsed() >= 285, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(messageOf(dialog), QStringLiteral("hello"));
    // Modal over the whole window.
    QCOMPARE(dialog->geometry(), m_window->rect());
    m_window->resize(900, 650);
    QTRY_COMPARE(dialog->geometry(), m_window->rect());
}

void TestShowDialog::skippedWhenRequesterLeaves_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<int>("expectedCalls");
    // A destroyed asker gets no call at all; a hidden one gets "no result".
    QTest::newRow("destroyed") << true << 0;
    QTest::newRow("hidden") << false << 1;
}

void TestShowDialog::skippedWhenRequesterLeaves()
{
    QFETCH(bool, destroy);
    QFETCH(int, expectedCalls);
    auto *content = new CountingContent;
    QPointer<DlgMine> alive(content);
    ShowDialog::withContent(m_requester, {WHBtn::ok(), WHBtn::cancel()}, content,
                            QStringLiteral("t"), recorder());
    // The asker leaves during the wait.
    QCOMPARE(ShowDialog::pendingCount(), 1);
    if (destroy)
        delete m_requester;
    else
        m_requester->hide();
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QCOMPARE(m_outcome.calls, expectedCalls);
    QVERIFY(!m_outcome.key);
    QTRY_VERIFY(alive.isNull()); // the content is released
}

void TestShowDialog::okRunsTheCheck_data()
{
    QTest::addColumn<QString>("okKey");
    QTest::addColumn<std::optional<QString>>("refusal");
    QTest::addColumn<bool>("closes");
    QTest::newRow("nothing") << "ok" << std::optional<QString>() << true;
    QTest::newRow("empty text") << "ok" << std::optional<QString>(QString()) << true;
    QTest::newRow("message") << "ok" << std::optional<QString>("请输入名称!") << false;
    QTest::newRow("upper-case key") << "OK" << std::optional<QString>("请输入名称!") << false;
}

void TestShowDialog::okRunsTheCheck()
{
    QFETCH(QString, okKey);
    QFETCH(std::optional<QString>, refusal);
    QFETCH(bool, closes);
    auto *content = new CountingContent;
    content->refusal = refusal;
    QString resultSeen;
    ShowDialog::withContent(m_requester, {{okKey, QStringLiteral("确定")}, WHBtn::cancel()},
                            content, QStringLiteral("title"),
                            [&, content](std::optional<QString> key) {
                                recorder()(key);
                                resultSeen = content->result; // alive until the call returns
                            });
    DialogOverlay *dialog = waitForDialog(m_window.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("title"));
    QTest::mouseClick(dialog->button(okKey), Qt::LeftButton);
    QCOMPARE(content->checks, 1);
    if (closes) {
        QCOMPARE(m_outcome.calls, 1);
        QCOMPARE(m_outcome.key, std::optional<QString>(okKey));
        QCOMPARE(resultSeen, QStringLiteral("accepted"));
        QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    } else {
        QCOMPARE(m_outcome.calls, 0);
        DialogOverlay *alert = waitForDialog(m_window.get(), 2);
        QVERIFY(alert);
        QCOMPARE(messageOf(alert), *refusal);
    }
}

void TestShowDialog::refusalShowsAlertAndKeepsDialog()
{
    auto *content = new CountingContent;
    auto *input = new QLineEdit(content);
    new QVBoxLayout(content);
    content->layout()->addWidget(input);
    content->refusal = QStringLiteral("请输入保存文件");
    ShowDialog::withContent(m_requester, {WHBtn::ok(), WHBtn::cancel()}, content,
                            QStringLiteral("t"), recorder());
    DialogOverlay *dialog = waitForDialog(m_window.get());
    QVERIFY(dialog);
    QTest::keyClicks(input, QStringLiteral("abc"));
    QTest::mouseClick(dialog->button(QStringLiteral("ok")), Qt::LeftButton);
    DialogOverlay *alert = waitForDialog(m_window.get(), 2);
    QVERIFY(alert);
    QVERIFY(alert != dialog);
    QCOMPARE(messageOf(alert), QStringLiteral("请输入保存文件"));
    // The alert is above the dialog, and closing it leaves the dialog with its input.
    QTest::mouseClick(alert->button(QStringLiteral("close")), Qt::LeftButton);
    QTRY_COMPARE(DialogOverlay::openOn(m_window.get()).size(), 1);
    QCOMPARE(DialogOverlay::openOn(m_window.get()).first(), dialog);
    QCOMPARE(input->text(), QStringLiteral("abc"));
    QCOMPARE(m_outcome.calls, 0);

    content->refusal.reset();
    QTest::mouseClick(dialog->button(QStringLiteral("ok")), Qt::LeftButton);
    QCOMPARE(content->checks, 2);
    QCOMPARE(m_outcome.key, std::optional<QString>(QStringLiteral("ok")));
}

void TestShowDialog::filledSlotReplacesOwnCheck()
{
    auto *content = new CountingContent;
    int slotRuns = 0;
    content->check = [&] {
        ++slotRuns;
        return std::optional<QString>();
    };
    content->refusal = QStringLiteral("own check would refuse");
    ShowDialog::withContent(m_requester, {WHBtn::ok()}, content, {}, recorder());
    DialogOverlay *dialog = waitForDialog(m_window.get());
    QVERIFY(dialog);
    QTest::mouseClick(dialog->button(QStringLiteral("ok")), Qt::LeftButton);
    QCOMPARE(slotRuns, 1);
    QCOMPARE(content->checks, 0);
    QCOMPARE(m_outcome.key, std::optional<QString>(QStringLiteral("ok")));
}

void TestShowDialog::otherKeysSkipTheCheck_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("delete") << "delete";
    QTest::newRow("cancel") << "cancel";
}

void TestShowDialog::otherKeysSkipTheCheck()
{
    QFETCH(QString, key);
    auto *content = new CountingContent;
    content->refusal = QStringLiteral("refused");
    ShowDialog::withContent(
        m_requester,
        {{QStringLiteral("delete"), QStringLiteral("删除")}, WHBtn::ok(), WHBtn::cancel()}, content,
        QStringLiteral("编辑串口"), recorder());
    DialogOverlay *dialog = waitForDialog(m_window.get());
    QVERIFY(dialog);
    // Buttons in the order given.
    QCOMPARE(dialog->buttons().size(), 3);
    QCOMPARE(dialog->buttons().at(0)->label(), QStringLiteral("删除"));
    QCOMPARE(dialog->buttons().at(1)->label(), QStringLiteral("确定"));
    QCOMPARE(dialog->buttons().at(2)->label(), QStringLiteral("取消"));
    QTest::mouseClick(dialog->button(key), Qt::LeftButton);
    QCOMPARE(content->checks, 0);
    QCOMPARE(m_outcome.calls, 1);
    QCOMPARE(m_outcome.key, std::optional<QString>(key));
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty()); // no alert either
}

void TestShowDialog::clickOutsideClosesWithoutResult()
{
    auto *content = new CountingContent;
    ShowDialog::withContent(m_requester, {WHBtn::ok(), WHBtn::cancel()}, content, {}, recorder());
    DialogOverlay *dialog = waitForDialog(m_window.get());
    QVERIFY(dialog);
    QVERIFY(!dialog->box()->geometry().contains(QPoint(3, 3)));
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(m_outcome.calls, 1);
    QVERIFY(!m_outcome.key);
    QCOMPARE(content->checks, 0);
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
}

void TestShowDialog::clickInsideKeepsDialog()
{
    auto *content = new CountingContent;
    content->setMinimumSize(200, 100);
    ShowDialog::withContent(m_requester, {WHBtn::ok()}, content, {}, recorder());
    DialogOverlay *dialog = waitForDialog(m_window.get());
    QVERIFY(dialog);
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->box()->geometry().center());
    QCOMPARE(m_outcome.calls, 0);
    QCOMPARE(DialogOverlay::openOn(m_window.get()).size(), 1);
}

void TestShowDialog::confirmAnswers_data()
{
    QTest::addColumn<QString>("press"); // a button key, or "" for a click outside
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::newRow("确定") << "ok" << std::optional<bool>(true);
    QTest::newRow("取消") << "cancel" << std::optional<bool>(false);
    QTest::newRow("outside") << "" << std::optional<bool>();
}

void TestShowDialog::confirmAnswers()
{
    QFETCH(QString, press);
    QFETCH(std::optional<bool>, answer);
    int calls = 0;
    std::optional<bool> seen = !answer.value_or(false);
    ShowDialog::confirm(m_requester, QStringLiteral("退出程序吗?"), [&](std::optional<bool> yes) {
        ++calls;
        seen = yes;
    });
    DialogOverlay *dialog = waitForDialog(m_window.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->buttons().size(), 2);
    QCOMPARE(dialog->buttons().at(0)->label(), QStringLiteral("确定"));
    QCOMPARE(dialog->buttons().at(1)->label(), QStringLiteral("取消"));
    if (press.isEmpty())
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    else
        QTest::mouseClick(dialog->button(press), Qt::LeftButton);
    QCOMPARE(calls, 1);
    QCOMPARE(seen, answer);
}

void TestShowDialog::alertCloses()
{
    int calls = 0;
    ShowDialog::alert(m_requester, QStringLiteral("连接失败!"), [&] { ++calls; });
    DialogOverlay *dialog = waitForDialog(m_window.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->buttons().size(), 1);
    QCOMPARE(dialog->buttons().first()->label(), QStringLiteral("关闭"));
    QTest::mouseClick(dialog->buttons().first(), Qt::LeftButton);
    QCOMPARE(calls, 1);
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
}

void TestShowDialog::requesterDestroyedWhileOpen()
{
    auto *content = new CountingContent;
    QPointer<DlgMine> alive(content);
    ShowDialog::withContent(m_requester, {WHBtn::ok()}, content, {}, recorder());
    QVERIFY(waitForDialog(m_window.get()));
    delete m_requester;
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(m_outcome.calls, 0);
}

void TestShowDialog::requesterHiddenWhileOpen()
{
    // A button still closes the dialog, but a hidden asker gets no result.
    ShowDialog::withContent(m_requester, {WHBtn::ok()}, new CountingContent, {}, recorder());
    DialogOverlay *dialog = waitForDialog(m_window.get());
    QVERIFY(dialog);
    m_requester->hide();
    QTest::mouseClick(dialog->button(QStringLiteral("ok")), Qt::LeftButton);
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QCOMPARE(m_outcome.calls, 1);
    QVERIFY(!m_outcome.key);
}

void TestShowDialog::timersRunWhileOpen()
{
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start();
    bool closed = false;
    ShowDialog::alert(m_requester, QStringLiteral("x"), [&] { closed = true; });
    QVERIFY(waitForDialog(m_window.get()));
    const int atOpen = ticks;
    QTRY_VERIFY(ticks >= atOpen + 5);
    QVERIFY(!closed);
    QCOMPARE(DialogOverlay::openOn(m_window.get()).size(), 1);
}

void TestShowDialog::keysDoNotReachTheWindowBelow()
{
    m_field->setFocus();
    ShowDialog::alert(m_requester, QStringLiteral("x"));
    QVERIFY(waitForDialog(m_window.get()));
    QTest::keyClicks(m_field, QStringLiteral("abc"));
    QCOMPARE(m_field->text(), QString());
    QVERIFY(!m_field->hasFocus());
    // Escape dismisses the dialog; typing reaches the window again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QTest::keyClicks(m_field, QStringLiteral("abc"));
    QCOMPARE(m_field->text(), QStringLiteral("abc"));
}

QTEST_MAIN(TestShowDialog)
#include "tst_show_dialog.moc"
