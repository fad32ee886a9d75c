#include "support/bus_recorder.h"
#include "support/log_capture.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/m_event.h"
#include "vl_lib/vl_error.h"

#include <QTest>

#include <memory>

class TstMEvent : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void deliveredAfterSenderReturnsInOrder();
    void eachListenerOnce();
    void destroyedListenerGetsNothing();
    void cancelledSubscriptionGetsNothing();
    void throwingListenerIsLoggedAndOthersStillHear();
};

namespace {
QString describe(const MyBusEvent &e)
{
    return QString::number(int(e.type)) + ":" + e.data.toString();
}
} // namespace

void TstMEvent::deliveredAfterSenderReturnsInOrder()
{
    QObject view;
    QStringList got;
    MEvent::instance().listen(&view, [&](const MyBusEvent &e) { got << describe(e); });

    QVariantMap frame{{"id", "abc"}, {"str", "AB"}};
    MEvent::instance().eventBusSend(MEventType::show_recv, frame);
    MEvent::instance().eventBusSend(MEventType::update_list);
    MEvent::instance().eventBusSend(MEventType::update_right, QStringLiteral("abc"));
    QVERIFY(got.isEmpty()); // sending only queues

    QTRY_COMPARE(got.size(), 3);
    QCOMPARE(got[0].section(':', 0, 0).toInt(), int(MEventType::show_recv));
    QCOMPARE(got[1], QString::number(int(MEventType::update_list)) + ":");
    QCOMPARE(got[2], QString::number(int(MEventType::update_right)) + ":abc");
}

void TstMEvent::eachListenerOnce()
{
    QObject a, b;
    int countA = 0, countB = 0;
    MEvent::instance().listen(&a, [&](const MyBusEvent &) { ++countA; });
    MEvent::instance().listen(&b, [&](const MyBusEvent &e) {
        if (e.type == MEventType::show_search)
            ++countB;
    });
    MEvent::instance().eventBusSend(MEventType::show_search, 42);
    MEvent::instance().eventBusSend(MEventType::update_all);
    QTRY_COMPARE(countA, 2);
    QVERIFY(BusRecorder::waitForDelivery());
    QCOMPARE(countA, 2);
    QCOMPARE(countB, 1);
}

void TstMEvent::destroyedListenerGetsNothing()
{
    int count = 0;
    auto view = std::make_unique<QObject>();
    MEvent::instance().listen(view.get(), [&](const MyBusEvent &) { ++count; });
    MEvent::instance().eventBusSend(MEventType::update_list);
    view.reset(); // destroyed between send and delivery
    QObject witness;
    bool delivered = false;
    MEvent::instance().listen(&witness, [&](const MyBusEvent &) { delivered = true; });
    MEvent::instance().eventBusSend(MEventType::update_list);
    QTRY_VERIFY(delivered);
    QCOMPARE(count, 0);
}

void TstMEvent::cancelledSubscriptionGetsNothing()
{
    QObject view;
    int count = 0;
    auto connection = MEvent::instance().listen(&view, [&](const MyBusEvent &) { ++count; });
    MEvent::instance().eventBusSend(MEventType::update_list);
    QTRY_COMPARE(count, 1);
    QObject::disconnect(connection);
    MEvent::instance().eventBusSend(MEventType::update_list);
    QVERIFY(BusRecorder::waitForDelivery());
    QCOMPARE(count, 1);
}

void TstMEvent::throwingListenerIsLoggedAndOthersStillHear()
{
    LogCapture log;
    QObject bad, good;
    int heard = 0;
    MEvent::instance().listen(&bad, [](const MyBusEvent &) { throw VlError("listener broke"); });
    MEvent::instance().listen(&good, [&](const MyBusEvent &) { ++heard; });
    MEvent::instance().eventBusSend(MEventType::update_all);
    QTRY_COMPARE(heard, 1);
    const QStringList errors = log.withTag("MDATA");
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].startsWith("[error]MDATA::listener broke\nTrackTrace::"));
}

QTEST_GUILESS_MAIN(TstMEvent)
#include "tst_m_event.moc"
