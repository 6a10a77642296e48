#include "engine/desktop_dccapture.h"

#include "core/logger.h"
#include "engine/castingsettings.h"
#include "engine/pointershape.h"
#include "platform/screen.h"
#include "platform/screencapture.h"
#include "platform/windowcapture.h"

#include <cstring>

desktop_dccapture::desktop_dccapture(plat::WindowHandle window)
    : m_window(window)
{
    m_isDesktop = window == plat::desktopWindow();
    QRect area;
    if (m_isDesktop && readExtendScreenEnable() != 0 && !isExtendScreenInactive()) {
        // The screen after the primary in the monitor list; like Qt's screen
        // list, a missing one stands for the primary.
        const QList<plat::MonitorInfo> screens = plat::monitors();
        area = screens.size() > 1 ? screens.at(1).geom : plat::primaryRect();
    } else {
        area = QRect(QPoint(0, 0), plat::clientRect(window).size());
    }
    m_origin = area.topLeft();
    m_width = qMax(0, area.width());
    m_height = qMax(0, area.height());
    if (m_isDesktop)
        m_screen = std::make_unique<plat::ScreenGrabber>(QRect(m_origin, QSize(m_width, m_height)), true);
    else
        m_buffer.assign(size_t(m_width) * size_t(m_height) * 4, 0);
}

desktop_dccapture::~desktop_dccapture()
{
    LOG_DEBUG() << "desktop_dccapture::~desktop_dccapture";
}

uchar *desktop_dccapture::grab()
{
    m_unchanged = false;
    if (m_isDesktop) {
        // Asked before copying: a change drawn in between is in the copy and
        // is reported again next time, never missed.
        const bool damaged = m_screen->waitForChange(0);
        DrawnPointer pointer;
        if (m_drawCursor && m_screen->cursor(&m_cursor)) {
            pointer.drawn = true;
            pointer.pos = m_cursor.pos;
            pointer.serial = m_cursor.serial;
        }
        if (m_copied && !damaged && pointer == m_drawnPointer) {
            m_unchanged = true;
            return m_screen->data();
        }
        m_copied = false;
        if (!m_screen->grab()) {
            LOG_DEBUG() << "GetDIBits failed...";
            return nullptr;
        }
        m_copied = true;
        m_drawnPointer = pointer;
        uchar *frame = m_screen->data();
        if (pointer.drawn)
            drawCursor(frame);
        return frame;
    }
    // Another window: what the screen shows over it, never the pointer. A
    // window that changed size since construction is clipped to the buffer.
    if (!m_buffer.empty())
        plat::copyWindowPixels(m_window, m_buffer.data(), m_width, m_height);
    return data();
}

uchar *desktop_dccapture::data()
{
    if (m_isDesktop)
        return m_screen->data();
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

int desktop_dccapture::dataSize()
{
    return m_height * m_width * 4;
}

// The pointer image's top-left corner goes at the pointer position itself
// (the hot spot is not subtracted), at the image's own size; a pointer left
// of or above the area is not drawn, one beyond the right or bottom edge is
// clipped.
void desktop_dccapture::drawCursor(uchar *frame)
{
    const QPoint at = m_cursor.pos - m_origin;
    if (at.x() < 0 || at.y() < 0)
        return;
    blendPointerImage(frame, m_width, m_height, m_cursor.image, at.x(), at.y());
}

int setDwmComposition(bool on)
{
    Q_UNUSED(on);
    return 0;
}
