/*
 * Waits for pictures of the virtual monitor and copies them into a buffer sized once in the
 * constructor. grab checks the monitor's current size, blocks in WaitforMonitorImage and hands the
 * result to copyFrame, which checks the size again. The destructor cancels a pending wait.
 */
#include "engine/desktop_excapture.h"

#include "core/logger.h"
#include "engine/castingsettings.h"

#include <cstring>

desktop_excapture::desktop_excapture(MonitorHandle monitor)
    : m_monitor(std::move(monitor))
{
    int x = 0, y = 0;
    getVirtualMonitorGeometry(m_width, m_height, x, y);
    if (m_width > 0 && m_height > 0)
        m_buffer = QByteArray(m_width * m_height * 4, '\0');
    else
        m_width = m_height = 0;
    LOG_DEBUG() << QString::asprintf("desktop_excapture screen-real: x = %d y = %d w=%d h=%d ", x, y, m_width,
                                     m_height).toUtf8().constData();
}

desktop_excapture::~desktop_excapture()
{
    // A wait of this grabber can only be pending on another thread; the
    // handle stays open for its other holders.
    if (m_monitor)
        CancelWaitMonitorImage(m_monitor.get());
}

uchar *desktop_excapture::grab()
{
    if (!m_monitor)
        return data();
    int width = 0, height = 0, x = 0, y = 0;
    getVirtualMonitorGeometry(width, height, x, y);
    // Checked before the wait, so a changed size returns the old buffer at once instead of
    // blocking.
    if (width != m_width || height != m_height || width <= 0 || height <= 0) {
        LOG_DEBUG() << "ex capture resolution changed";
        return data();
    }
    MonitorImage frame{0, 0, 0, nullptr};
    const int result = WaitforMonitorImage(m_monitor.get(), &frame);
    if (result != 0) {
        LOG_DEBUG() << "ex capture err: " << result << " " << frame.width << "x" << frame.height;
        return nullptr;
    }
    // The resolution can still change during the wait, so the frame's own size decides.
    if (!copyFrame(frame, data(), m_width, m_height)) {
        LOG_DEBUG() << "ex capture resolution changed";
        return nullptr;
    }
    return data();
}

bool desktop_excapture::copyFrame(const MonitorImage &frame, uchar *dst, int width, int height)
{
    // Width and height are compared one by one: a frame of the same area but
    // another shape would otherwise be copied with the wrong row length.
    if (!frame.pixels || !dst || width <= 0 || height <= 0 || frame.width != quint32(width)
        || frame.height != quint32(height))
        return false;
    const size_t rowBytes = size_t(width) * 4;
    // Drops the low two bits: a pitch of 5466 counts as 5464, which is packed for a width of 1366.
    // A pitch of 5504 goes row by row and skips 40 bytes after each.
    const size_t pitch = frame.pitch & ~3U;
    if (pitch < rowBytes)
        return false;
    if (pitch == rowBytes) {
        memcpy(dst, frame.pixels, rowBytes * size_t(height));
        return true;
    }
    for (int row = 0; row < height; ++row)
        memcpy(dst + size_t(row) * rowBytes, frame.pixels + size_t(row) * pitch, rowBytes);
    return true;
}

// QByteArray gives a non-null pointer even when empty, so only a dataSize of 0 tells that there is
// no picture.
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
