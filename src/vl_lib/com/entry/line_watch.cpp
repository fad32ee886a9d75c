#include "vl_lib/com/entry/line_watch.h"

#include "vl_lib/com/entry/com_lines.h"
#include "vl_lib/error_capture.h"

LineWatch::LineWatch(Reports reports, QObject *parent)
    : QObject(parent), m_reports(std::move(reports))
{
    // A precise timer never fires early (a coarse one may, by up to 5 %): the lines are read
    // at most every kPollMs.
    m_poll.setInterval(kPollMs);
    m_poll.setTimerType(Qt::PreciseTimer);
    connect(&m_poll, &QTimer::timeout, this, ErrorCapture::guarded([this] { poll(); }));
}

void LineWatch::opened(ComDriver &driver, const LineSettings &line)
{
    m_driver = &driver;
    m_state = LineState{};
    m_state.open = true;
    m_state.canControl = driver.canControlLines();
    m_state.dtr = line.dtr;
    m_state.rts = line.rts;
    m_noted = {};
    m_sinceNote.invalidate();
    m_poll.start();
    poll();
    report();
}

void LineWatch::closed()
{
    const bool wasKnown = m_state.open;
    m_poll.stop();
    m_driver = nullptr;
    m_state = LineState{};
    if (wasKnown)
        report();
}

bool LineWatch::setDtr(bool on)
{
    const bool done = m_driver && m_driver->setDtr(on);
    if (done)
        m_state.dtr = on;
    // Also when refused: the window showed the change at once and learns how it is.
    report();
    return done;
}

bool LineWatch::setRts(bool on)
{
    const bool done = m_driver && m_driver->setRts(on);
    if (done)
        m_state.rts = on;
    // Also when refused: the window showed the change at once and learns how it is.
    report();
    return done;
}

bool LineWatch::sendBreak(int ms)
{
    return m_driver && m_driver->sendBreak(ms);
}

void LineWatch::poll()
{
    if (!m_driver)
        return;
    std::optional<ComDriver::ModemInputs> inputs;
    std::optional<ComDriver::LineErrorCounts> errors;
    try {
        inputs = m_driver->modemInputs();
        errors = m_driver->lineErrors();
    } catch (const VlError &error) {
        // The lines cannot be read: the port is gone, as when its reader fails.
        m_poll.stop();
        if (m_reports.failed)
            m_reports.failed(error);
        return;
    }
    if (errors)
        noteErrors(*errors);
    // A network link's control may come up after the connect (the telnet negotiation).
    const bool canControl = m_driver->canControlLines();
    if (inputs == m_state.inputs && errors == m_state.errors && canControl == m_state.canControl)
        return;
    m_state.inputs = inputs;
    m_state.errors = errors;
    m_state.canControl = canControl;
    report();
}

void LineWatch::noteErrors(const ComDriver::LineErrorCounts &counts)
{
    // Counts only grow while the port is open; a note tells of them at once, then waits a
    // second before it tells of more.
    if (counts == m_noted || (m_sinceNote.isValid() && m_sinceNote.elapsed() < kNoteGapMs))
        return;
    m_noted = counts;
    m_sinceNote.restart();
    if (m_reports.note)
        m_reports.note(ComLines::tr("线路错误(自连接起): %1").arg(ComLines::describeErrors(counts)));
}

void LineWatch::report()
{
    if (m_reports.changed)
        m_reports.changed(m_state);
}
