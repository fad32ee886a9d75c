#include "support/frame_tap.h"

#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/port_work.h"

FrameTap::FrameTap(Com &com) : m_com(com)
{
    m_com.inPort([this](PortWork &work) {
        work.frameTap = [this](const QByteArray &frame) {
            std::lock_guard lock(m_mutex);
            m_bytes += frame;
        };
    });
}

FrameTap::~FrameTap()
{
    m_com.inPort([](PortWork &work) { work.frameTap = nullptr; });
}

QByteArray FrameTap::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

qsizetype FrameTap::size() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes.size();
}
