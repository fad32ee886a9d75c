// Sends under load on virtual serial ports: a send refused because the send queue is full is
// logged once per run of refusals without stopping the sends after it.

#include "support/log_capture.h"
#include "support/test_timers.h"
#include "virtual_ports.h"
#include "vl_lib/com/auto_reply.h"
#include "vl_lib/com/auto_reply_list.h"
#include "vl_lib/com/com.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/port_writer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

class TestComSends : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void initTestCase();
    void cleanup();

    void fullQueueIsReportedOnceAndSendsGoOn();

private:
    // Everything the program writes to port i until nothing more comes for quietMs.
    QByteArray drain(int i, int quietMs = 500);

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
};

void TestComSends::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(2, &error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    MConfig::instance().workPath = m_dir.path();
}

void TestComSends::cleanup()
{
    drain(0, 100);
    drain(1, 100);
}

QByteArray TestComSends::drain(int i, int quietMs)
{
    QByteArray got;
    for (;;) {
        const QByteArray more = m_ports.collectPeer(i, 1, quietMs);
        if (more.isEmpty())
            return got;
        got += more;
    }
}

void TestComSends::fullQueueIsReportedOnceAndSendsGoOn()
{
    auto list = std::make_shared<AutoReplyList>(QStringLiteral("two answers"));
    list->autoReply.append(std::make_shared<AutoReply>(AutoReply::Fields{
        .matchType = AutoReply::MatchType::Any, .sendStr = QString(100, u'r')}));
    list->autoReply.append(std::make_shared<AutoReply>(
        AutoReply::Fields{.matchType = AutoReply::MatchType::Any, .sendStr = "ok"}));
    LogCapture log;
    Com com(VirtualPorts::portName(1), ComOptions{.sendRepeatMs = 10,
                                                  .sendStr = QString(100, u's')});
    com.autoReplyList = list;
    com.options.autoReplyEnable = true;
    QVERIFY(com.doConnect());
    // Nobody reads: one write under way, the queue behind it full but for 50 bytes.
    const QByteArray head(1 << 20, 'a');
    const QByteArray filler(PortWriter::kMaxQueued - head.size() - 50, 'a');
    const auto fill = [&] {
        com.doSendBytes(head);
        QTRY_VERIFY(m_ports.unreadAtPeer(1) > 0);
        com.doSendBytes(filler);
    };
    fill();

    // A typed line that does not fit: reported, not thrown out of the send.
    int built = 0;
    QVERIFY_THROWS_NO_EXCEPTION(built = com.doSend(QString(60, u't')));
    QCOMPARE(built, 60);
    QStringList lines = log.withTag(QStringLiteral("MDATA"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QStringLiteral("full")), qPrintable(lines[0]));
    // The repeat timer keeps meeting the full queue: still one line.
    com.options.sendRepeat = true;
    com.startRepeatTimer();
    QVERIFY(TestTimers::waitPeriods(10, 20));
    com.stopRepeatTimer();
    // A frame whose first reply does not fit: the second one still goes.
    com.didRecved("?");
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);

    const qsizetype total = head.size() + filler.size() + 2;
    QByteArray got = m_ports.collectPeer(1, int(total), 30000);
    QCOMPARE(got.size(), total);
    QVERIFY(got.endsWith("aaok"));
    QTRY_COMPARE(com.comState.sendCount, total);
    QVERIFY(drain(1, 200).isEmpty());

    // A send that went through ends the run: the next refusal is reported again.
    fill();
    com.doSend(QString(60, u't'));
    com.doSend(QString(60, u't'));
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 2);
    com.doDisconnect();
}

VL_VPORTS_TEST_MAIN(QCoreApplication, TestComSends)
#include "tst_com_sends.moc"
