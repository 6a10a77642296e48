/*
 * Copies one window's picture into a buffer sized once, from the window's rectangle at
 * construction. grab() refills that buffer and returns a pointer to it, and data() returns the
 * same pointer without grabbing, so a frame has to be used before the next grab() overwrites it.
 * drawCursor() is separate and works on a frame the caller supplies.
 */
#include "engine/desktop_pwcapture.h"

#include "core/logger.h"
#include "engine/pointershape.h"
#include "platform/cursor.h"
#include "platform/windowcapture.h"

desktop_pwcapture::desktop_pwcapture(plat::WindowHandle window)
    : m_window(window)
{
    const QRect rect = plat::windowRect(window);
    // At four bytes per pixel, 100 by 50 gives a buffer of 20000 bytes. A negative size is clamped
    // to 0, which leaves the buffer empty and makes grab() and data() return null.
    m_width = qMax(0, rect.width());
    m_height = qMax(0, rect.height());
    LOG_DEBUG() << qPrintable(QStringLiteral("app capture: %1 %2*%3").arg(window).arg(m_width).arg(m_height));
    m_grabber = std::make_unique<plat::WindowGrabber>(window);
    m_buffer.assign(size_t(m_width) * size_t(m_height) * 4, 0);
}

desktop_pwcapture::~desktop_pwcapture() = default;

uchar *desktop_pwcapture::grab()
{
    if (m_buffer.empty())
        return nullptr;
    // The frame's own picture from its off-screen storage; failing that,
    // what the screen shows where the frame is.
    if (m_grabber->grabComposited(m_buffer.data(), m_width, m_height))
        return m_buffer.data();
    LOG_DEBUG() << "PrintWindow(win10) failed..." << m_window;
    if (m_grabber->grabOnScreen(m_buffer.data(), m_width, m_height))
        return m_buffer.data();
    LOG_DEBUG() << "PrintWindow(win7) failed" << m_window;
    return nullptr;
}

uchar *desktop_pwcapture::data()
{
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

int desktop_pwcapture::dataSize()
{
    return m_height * m_width * 4;
}

void desktop_pwcapture::drawCursor(plat::WindowHandle window, uchar *frame, int width, int height)
{
    plat::CursorImage cursor;
    if (!plat::currentCursor(&cursor))
        return;
    const QPoint at = cursor.pos - plat::windowRect(window).topLeft();
    if (cursor.pos.x() < 0 || cursor.pos.y() < 0)
        return;
    blendPointerImage(frame, width, height, cursor.image, at.x(), at.y());
}
