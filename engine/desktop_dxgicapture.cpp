/*
 * Keeps one frame buffer and has a duplication manager fill it. Each grab first fits the buffer to
 * the captured rectangle through updateBuffer, then lets copyOutputBits write into it, and turns
 * the result code into a new frame, the previous one or null. The flags and rows that describe a
 * grab hold until the next one.
 */
#include "engine/desktop_dxgicapture.h"

#include "core/logger.h"
#include "engine/castingsettings.h"

desktop_dxgicapture::desktop_dxgicapture(plat::WindowHandle window, const DxgiTiming &timing)
    : m_timing(timing)
{
    Q_UNUSED(window);
    if (readExtendScreenEnable() == 0 || isExtendScreenInactive()) {
        LOG_DEBUG() << "Capture major screen";
        m_source = 1;
    } else {
        LOG_DEBUG() << "Capture extend screen";
        m_source = 2;
    }
    m_manager = std::make_unique<desktop_dxgi_manager>(m_timing);
    m_manager->setCaptureSource(m_source);
}

desktop_dxgicapture::~desktop_dxgicapture() = default;

int desktop_dxgicapture::updateBuffer(DesktopRect *rect)
{
    const int hr = m_manager->outputRect(rect);
    if (hr < 0) {
        LOG_DEBUG() << hr << "GetOutputRect...failed " << 47;
        return hr;
    }
    const int width = rect->width(), height = rect->height();
    // Not one of the codes grab treats as a quiet screen, so an empty rectangle leads to a new
    // manager.
    if (width == 0 || height == 0)
        return -1;
    if (width == m_width && height == m_height)
        return 0;
    m_width = width;
    m_height = height;
    LOG_DEBUG() << "Capture " << width << " x " << height;
    m_frame.assign(size_t(width) * size_t(height) * 4, 0);
    return 0;
}

uchar *desktop_dxgicapture::grab()
{
    m_unchanged = false;
    m_rowsKnown = false;
    DesktopRect rect;
    // Remembered because updateBuffer overwrites them; a resized buffer starts zeroed, so neither
    // "unchanged" nor a row range may be reported for it.
    const int oldWidth = m_width, oldHeight = m_height;
    int hr = updateBuffer(&rect);
    const bool resized = m_width != oldWidth || m_height != oldHeight;
    if (hr >= 0)
        hr = m_manager->copyOutputBits(m_frame.data(), rect);
    if (hr >= 0) {
        if (m_firstFrame) {
            // Cleared once for the grabber's lifetime: the first frame of a later manager is
            // returned.
            m_firstFrame = false;
            return nullptr;
        }
        m_manager->lastCopiedRows(&m_changedTop, &m_changedBottom);
        m_rowsKnown = !resized;
        m_unchanged = m_rowsKnown && m_changedTop >= m_changedBottom;
        return data();
    }
    if (hr == dxgi::WaitTimeout || hr == dxgi::AccessDenied) {
        // Nothing changed within the wait: the previous frame again.
        m_unchanged = !resized && !m_manager->wroteLastCopy();
        return data();
    }
    // The new manager reads the monitors at the next grab, through outputRect. The old picture
    // stays in m_frame.
    m_manager = std::make_unique<desktop_dxgi_manager>(m_timing);
    m_manager->setCaptureSource(m_source);
    return nullptr;
}

bool desktop_dxgicapture::lastGrabChangedRows(int *top, int *bottom)
{
    if (!m_rowsKnown)
        return false;
    *top = m_changedTop;
    *bottom = m_changedBottom;
    return true;
}

// Needed after writing into the frame: a partial copy would otherwise leave those pixels standing
// in rows the screen did not change.
void desktop_dxgicapture::bufferOverwritten()
{
    if (m_manager)
        m_manager->invalidateDestination();
}

uchar *desktop_dxgicapture::data()
{
    return m_frame.empty() ? nullptr : m_frame.data();
}

int desktop_dxgicapture::dataSize()
{
    return m_width * m_height * 4;
}

void desktop_dxgicapture::setDrawCursor(bool draw)
{
    if (m_manager)
        m_manager->setDrawCursor(draw);
}
