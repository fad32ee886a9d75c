/*
 * Mirrors the open port's control and status lines for the user interface. A precise timer calls
 * poll every kPollMs; poll reads the modem inputs and error counts through the driver, reports
 * risen error counts as notes, and emits changed only when a reading differs from the last one.
 * portOpened must run once the port is connected: it takes DTR and RTS from the settings and
 * clears earlier readings. setDtr, setRts and sendBreak go through the driver and update the local
 * state only when the driver accepts the change.
 */
#include "vl_lib/com/driver/serial/com_lines.h"

#include "vl_lib/com/entry/com.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/vl_error.h"

ComLines::ComLines(Com &com) : m_com(com)
{
    // A precise timer never fires early (a coarse one may, by up to 5 %): the lines are read
    // at most every kPollMs.
    m_poll.setInterval(kPollMs);
    m_poll.setTimerType(Qt::PreciseTimer);
    connect(&m_poll, &QTimer::timeout, this, ErrorCapture::guarded([this] { poll(); }));
    m_breakShown.setSingleShot(true);
    // When the break's hold time ends, changed lets observers see that isBreaking has turned
    // false.
    connect(&m_breakShown, &QTimer::timeout, this, [this] { emit changed(); });
}

void ComLines::portOpened()
{
    m_dtr = m_com.options.line.dtr;
    m_rts = m_com.options.line.rts;
    // Clearing the last note and its timestamp lets the first error count after a reconnect be
    // noted at once.
    m_noted = {};
    m_sinceNote.invalidate();
    m_inputs.reset();
    m_errors.reset();
    m_poll.start();
    poll();
    emit changed();
}

void ComLines::portClosed()
{
    // Checked before anything is stopped, so closing a port that showed nothing emits no changed.
    const bool wasKnown = m_poll.isActive() || m_inputs || m_errors || isBreaking();
    m_poll.stop();
    m_breakShown.stop();
    m_inputs.reset();
    m_errors.reset();
    if (wasKnown)
        emit changed();
}

bool ComLines::dtrOwned() const
{
    return m_com.options.line.flow == FlowControl::DtrDsr;
}

bool ComLines::rtsOwned() const
{
    return m_com.options.line.flow == FlowControl::RtsCts;
}

bool ComLines::setDtr(bool on)
{
    if (!m_com.isConnected() || dtrOwned() || !m_com.driver().setDtr(on))
        return false;
    m_dtr = on;
    emit changed();
    return true;
}

bool ComLines::setRts(bool on)
{
    if (!m_com.isConnected() || rtsOwned() || !m_com.driver().setRts(on))
        return false;
    m_rts = on;
    emit changed();
    return true;
}

bool ComLines::sendBreak()
{
    if (!m_com.isConnected() || !m_com.driver().sendBreak(kBreakMs))
        return false;
    m_breakShown.start(kBreakMs);
    emit changed();
    return true;
}

void ComLines::poll()
{
    if (!m_com.isConnected())
        return;
    std::optional<ComDriver::ModemInputs> inputs;
    std::optional<ComDriver::LineErrorCounts> errors;
    try {
        inputs = m_com.driver().modemInputs();
        errors = m_com.driver().lineErrors();
    } catch (const VlError &error) {
        // The lines cannot be read: the port is gone, as when its reader fails.
        m_poll.stop();
        m_com.lineReadFailed(error);
        return;
    }
    if (errors)
        noteErrors(*errors);
    // Empty optionals compare equal, so a link without these readings never emits here.
    if (inputs == m_inputs && errors == m_errors)
        return;
    m_inputs = inputs;
    m_errors = errors;
    emit changed();
}

void ComLines::noteErrors(const ComDriver::LineErrorCounts &counts)
{
    // Counts only grow while the port is open; a note tells of them at once, then waits a
    // second before it tells of more.
    if (counts == m_noted || (m_sinceNote.isValid() && m_sinceNote.elapsed() < kNoteGapMs))
        return;
    m_noted = counts;
    m_sinceNote.restart();
    m_com.showNote(tr("线路错误(自连接起): %1").arg(describeErrors(counts)));
}

QString ComLines::describeErrors(const ComDriver::LineErrorCounts &counts)
{
    const std::pair<quint64, QString> named[] = {
        {counts.frame, tr("帧错误")},       {counts.parity, tr("校验错误")},
        {counts.overrun, tr("溢出")},       {counts.bufferOverrun, tr("缓冲区溢出")},
        {counts.brk, tr("Break")},
    };
    QStringList parts;
    // Only nonzero counts are named, in this fixed order.
    for (const auto &[count, name] : named) {
        if (count > 0)
            parts.append(name + u' ' + QString::number(count));
    }
    return parts.join(QStringLiteral(", "));
}
