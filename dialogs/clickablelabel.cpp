/*
 * Recognises a click by time: a left press stores the current tick, and the left release emits
 * clicked() if little enough time has passed. The tick source is shared by all labels and can be
 * replaced.
 */
#include "dialogs/clickablelabel.h"

#include "platform/clock.h"

#include <QMouseEvent>

namespace {

// A release 299 ms after the press is a click, one after 300 ms is not.
constexpr quint32 kClickMs = 300;

ClickableLabel::Clock &labelClock()
{
    static ClickableLabel::Clock c;
    return c;
}

quint32 now()
{
    return labelClock() ? labelClock()() : plat::tickCountMs();
}

} // namespace

ClickableLabel::ClickableLabel(QWidget *parent) : QLabel(parent) {}

void ClickableLabel::setClock(Clock c)
{
    labelClock() = std::move(c);
}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressTick = now();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Unsigned difference: right across the tick count's wrap.
    if (event->button() == Qt::LeftButton && now() - m_pressTick < kClickMs)
        emit clicked();
}
