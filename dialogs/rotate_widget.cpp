#include "dialogs/rotate_widget.h"

#include "widgetkit/animatewhilevisible.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

namespace {

// GUI thread only, like the widgets that turn it.
int sharedAngle = 0;

constexpr int kStepDegrees = 10;
constexpr int kRepaintMs = 20;

} // namespace

Rotate_Widget::Rotate_Widget(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    // Inside a dialog these only keep the widget from drawing a background;
    // as a child it stays within its parent.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(m_timer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    m_timer->setInterval(kRepaintMs);
    animateWhileVisible(this, m_timer);
}

int Rotate_Widget::angle()
{
    return sharedAngle;
}

void Rotate_Widget::resizeEvent(QResizeEvent *event)
{
    const QSize size = event->size() - QSize(1, 1);
    m_pixmap = QPixmap(QStringLiteral(":/res/ui/loading.png")).scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
}

void Rotate_Widget::paintEvent(QPaintEvent *)
{
    sharedAngle += kStepDegrees;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.translate(width() / 2, height() / 2);
    painter.rotate(sharedAngle);
    painter.drawPixmap(-(m_pixmap.width() / 2), -(m_pixmap.height() / 2), m_pixmap);
    if (sharedAngle >= 360)
        sharedAngle = 0;
}
