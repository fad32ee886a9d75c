#include "support/log_capture.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/vl_error.h"

#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

class TstErrorCapture : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void timerExceptionGivesOneMdataLineWithThrowSite();
    void foreignExceptionsAreDescribed();
    void nullErrorDoesNothing();
    void toolkitFormIsCompactJson();
};

// Kept out of line so the trace names it.
[[gnu::noinline]] void failDeepInsideTheTimer()
{
    throw VlError("port write failed", -4);
}

void TstErrorCapture::timerExceptionGivesOneMdataLineWithThrowSite()
{
    LogCapture log;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, ErrorCapture::guarded([&] {
                if (++ticks == 1)
                    failDeepInsideTheTimer();
            }));
    timer.start();
    QTRY_VERIFY(ticks >= 3); // the timer carries on after the failure
    timer.stop();

    const QStringList errors = log.withTag("MDATA");
    QCOMPARE(errors.size(), 1);
    const QString line = errors[0];
    QVERIFY2(line.startsWith("[error]MDATA::port write failed (code -4)\nTrackTrace::#0 "),
             qPrintable(line));
    // The trace is of the throw, not of the handler.
    QVERIFY2(line.contains("failDeepInsideTheTimer"), qPrintable(line));
    QCOMPARE(log.lines().size(), 1);
}

void TstErrorCapture::foreignExceptionsAreDescribed()
{
    QCOMPARE(ErrorCapture::describe(std::make_exception_ptr(std::runtime_error("plain"))),
             QString("plain"));
    QCOMPARE(ErrorCapture::describe(std::make_exception_ptr(42)),
             QString("unknown exception"));
    LogCapture log;
    ErrorCapture::run([] { throw 7; });
    QCOMPARE(log.withTag("MDATA").size(), 1);
}

void TstErrorCapture::nullErrorDoesNothing()
{
    LogCapture log;
    ErrorCapture::reportGlobal(nullptr);
    ErrorCapture::reportToolkit(nullptr);
    QVERIFY(log.lines().isEmpty());
}

void TstErrorCapture::toolkitFormIsCompactJson()
{
    LogCapture log;
    try {
        throw VlError("bad \"view\"\n");
    } catch (...) {
        ErrorCapture::reportToolkit(std::current_exception());
    }
    const QStringList lines = log.withTag("exception");
    QCOMPARE(lines.size(), 1);
    const QString text = lines[0].mid(QString("[error]exception::").size());
    QVERIFY(!text.contains(": ")); // compact
    const auto json = nlohmann::ordered_json::parse(text.toStdString());
    QCOMPARE(json.size(), size_t(2));
    QCOMPARE(json.begin().key(), std::string("exception"));
    QCOMPARE(json["exception"].get<std::string>(), std::string("bad \"view\"\n"));
    QVERIFY(json["stackTrace"].get<std::string>().find("toolkitFormIsCompactJson") !=
            std::string::npos);
}

QTEST_GUILESS_MAIN(TstErrorCapture)
#include "tst_error_capture.moc"
