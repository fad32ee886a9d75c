/*
 * Mirrors the open port's control and status lines for the window. update() takes the state the
 * port's thread reports and signals only a real change, while setDtr, setRts and sendBreak write
 * the new level into the kept state, pass the request on through whichever Control callbacks are
 * set, and signal at once. A single-shot timer keeps the break shown for kBreakMs.
 */
#include "vl_lib/com/entry/com_lines.h"

#include <QStringList>

ComLines::ComLines(Control control, QObject *parent)
    : QObject(parent), m_control(std::move(control))
{
    m_breakShown.setSingleShot(true);
    // Its timeout signals again so viewers see isBreaking() turn false when the break ends.
    connect(&m_breakShown, &QTimer::timeout, this, [this] { emit changed(); });
}

void ComLines::update(const LineState &state)
{
    if (state == m_state)
        return;
    m_state = state;
    // A closed port drops a break still shown; a stopped timer sends no later timeout signal.
    if (!m_state.open)
        m_breakShown.stop();
    emit changed();
}

bool ComLines::dtrOwned() const
{
    // With no flow callback set, neither line is owned.
    return m_control.flow && m_control.flow() == FlowControl::DtrDsr;
}

bool ComLines::rtsOwned() const
{
    return m_control.flow && m_control.flow() == FlowControl::RtsCts;
}

bool ComLines::setDtr(bool on)
{
    if (!canChange() || dtrOwned())
        return false;
    m_state.dtr = on;
    if (m_control.setDtr)
        m_control.setDtr(on);
    emit changed();
    return true;
}

bool ComLines::setRts(bool on)
{
    if (!canChange() || rtsOwned())
        return false;
    m_state.rts = on;
    if (m_control.setRts)
        m_control.setRts(on);
    emit changed();
    return true;
}

bool ComLines::sendBreak()
{
    if (!canChange())
        return false;
    if (m_control.sendBreak)
        m_control.sendBreak(kBreakMs);
    // A second break within kBreakMs restarts the timer, so the break shows for kBreakMs after the
    // last one.
    m_breakShown.start(kBreakMs);
    emit changed();
    return true;
}

void ComLines::poll()
{
    if (m_state.open && m_control.poll)
        m_control.poll();
}

QString ComLines::describeErrors(const ComDriver::LineErrorCounts &counts)
{
    const std::pair<quint64, QString> named[] = {
        {counts.frame, tr("帧错误")},       {counts.parity, tr("校验错误")},
        {counts.overrun, tr("溢出")},       {counts.bufferOverrun, tr("缓冲区溢出")},
        {counts.brk, tr("Break")},
    };
    QStringList parts;
    for (const auto &[count, name] : named) {
        // Zero counts are left out, so all zeros give an empty string; parity 2 and brk 1 give
        // "校验错误 2, Break 1".
        if (count > 0)
            parts.append(name + u' ' + QString::number(count));
    }
    return parts.join(QStringLiteral(", "));
}
