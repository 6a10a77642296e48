#include "engine/desktop_excapture.h"

// Placeholder until the extended-screen capture is built: no frames.

desktop_excapture::desktop_excapture(MonitorHandle monitor) : m_monitor(std::move(monitor)) {}
desktop_excapture::~desktop_excapture() = default;

uchar *desktop_excapture::grab()
{
    return nullptr;
}

uchar *desktop_excapture::data()
{
    return reinterpret_cast<uchar *>(m_buffer.data());
}

int desktop_excapture::dataSize()
{
    return m_buffer.size();
}

void desktop_excapture::setDrawCursor(bool draw)
{
    m_drawCursor = draw;
}
