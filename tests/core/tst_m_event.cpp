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
    void listenersAreThoseOfTheSendingMoment();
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

void TstMEvent::listenersAreThoseOfTheSendingMoment()
{
    // A view that subscribes between the send and the delivery of an event does not get it;
    // it gets the events sent after it subscribed.
    QObject early, late;
    QStringList gotEarly, gotLate;
    MEvent::instance().listen(&early, [&](const MyBusEvent &e) { gotEarly << describe(e); });
    MEvent::instance().eventBusSend(MEventType::update_right, QStringLiteral("one"));
    MEvent::instance().listen(&late, [&](const MyBusEvent &e) { gotLate << describe(e); });
    MEvent::instance().eventBusSend(MEventType::update_right, QStringLiteral("two"));
    const QString prefix = QString::number(int(MEventType::update_right)) + ":";
    QTRY_COMPARE(gotEarly, (QStringList{prefix + "one", prefix + "two"}));
    QCOMPARE(gotLate, QStringList{prefix + "two"});

    // Also when the view subscribes while the bus delivers: it misses the event being
    // delivered and the ones already queued.
    QObject inner;
    QStringList gotInner;
    QObject trigger;
    bool subscribed = false;
    MEvent::instance().listen(&trigger, [&](const MyBusEvent &e) {
        if (subscribed || e.data.toString() != QLatin1String("three"))
            return;
        subscribed = true;
        MEvent::instance().listen(&inner, [&](const MyBusEvent &e2) { gotInner << describe(e2); });
    });
    MEvent::instance().eventBusSend(MEventType::update_right, QStringLiteral("three"));
    MEvent::instance().eventBusSend(MEventType::update_right, QStringLiteral("four"));
    QTRY_VERIFY(gotEarly.size() == 4);
    QVERIFY(gotInner.isEmpty());
    MEvent::instance().eventBusSend(MEventType::update_right, QStringLiteral("five"));
    QTRY_COMPARE(gotInner, QStringList{prefix + "five"});
}

QTEST_GUILESS_MAIN(TstMEvent)
#include "tst_m_event.moc"
