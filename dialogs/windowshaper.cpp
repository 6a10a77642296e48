#include "dialogs/windowshaper.h"

#include "core/logger.h"
#include "platform/windowshape.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QPainter>
#include <QWidget>

#include <vector>

namespace {

// The process's watch on the compositing manager and the shapers that
// follow it; GUI thread only.
struct Shapers {
    plat::CompositorWatch *watch = nullptr;
    bool tried = false;
    QList<WindowShaper *> all;
};

Shapers &shapers()
{
    static Shapers s;
    return s;
}

plat::CompositorWatch *compositorWatch()
{
    Shapers &s = shapers();
    if (s.tried)
        return s.watch;
    s.tried = true;
    // Only an X11 application has X windows to shape.
    if (!qApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    // Lives as long as the application, whose event loop reads it.
    s.watch = new plat::CompositorWatch(qApp);
    LOG_INFO() << "WindowShaper: compositing manager" << (s.watch->running() ? "running" : "not running");
    QObject::connect(s.watch, &plat::CompositorWatch::runningChanged, qApp, [](bool running) {
        LOG_INFO() << "WindowShaper: compositing manager" << (running ? "started" : "stopped");
        for (WindowShaper *shaper : qAsConst(shapers().all))
            shaper->followCompositing();
    });
    QObject::connect(s.watch, &QObject::destroyed, []() { shapers().watch = nullptr; });
    return s.watch;
}

} // namespace

WindowShaper *WindowShaper::attach(QWidget *window)
{
    if (WindowShaper *existing = of(window))
        return existing;
    return new WindowShaper(window);
}

WindowShaper *WindowShaper::of(const QWidget *window)
{
    return window->findChild<WindowShaper *>(QString(), Qt::FindDirectChildrenOnly);
}

bool WindowShaper::compositing()
{
    const plat::CompositorWatch *watch = compositorWatch();
    return !watch || !watch->isWatching() || watch->running();
}

void WindowShaper::paintOpaqueEdge(QPainter &painter, const QRect &card, qreal radius, bool fillWhite)
{
    if (compositing())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false); // every pixel opaque or untouched
    painter.setPen(QColor(0xe5, 0xe5, 0xe5));
    painter.setBrush(fillWhite ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
    const QRect outline = card.adjusted(0, 0, -1, -1); // a 1-pixel pen draws right of and below its path
    if (radius > 0)
        painter.drawRoundedRect(outline, radius, radius);
    else
        painter.drawRect(outline);
    painter.restore();
}

QVector<QRect> WindowShaper::alphaRects(const QImage &source, int minAlpha)
{
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVector<QRect> rects;
    // Each band is a run of rows with the same spans (start, end pairs).
    std::vector<int> band, row;
    int bandTop = 0;
    const auto closeBand = [&](int bottom) {
        for (size_t i = 0; i + 1 < band.size(); i += 2)
            rects << QRect(band[i], bandTop, band[i + 1] - band[i], bottom - bandTop);
    };
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        row.clear();
        int x = 0;
        while (x < width) {
            while (x < width && qAlpha(line[x]) < minAlpha)
                ++x;
            if (x == width)
                break;
            const int start = x;
            while (x < width && qAlpha(line[x]) >= minAlpha)
                ++x;
            row.push_back(start);
            row.push_back(x);
        }
        if (row != band) {
            closeBand(y);
            band.swap(row);
            bandTop = y;
        }
    }
    closeBand(image.height());
    return rects;
}

WindowShaper::WindowShaper(QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("WindowShaper"));
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &WindowShaper::updateNow);
    window->installEventFilter(this);
    for (QObject *child : window->children())
        watchChild(child);
    shapers().all.append(this);
    compositorWatch();
}

WindowShaper::~WindowShaper()
{
    shapers().all.removeOne(this);
}

void WindowShaper::watchChild(QObject *child)
{
    // Only the window's own parts: menus and dialogs parented to it are
    // windows of their own, shaped on their own.
    if (child != this && child->isWidgetType())
        child->installEventFilter(this);
}

void WindowShaper::scheduleUpdate()
{
    m_timer.start();
}

void WindowShaper::followCompositing()
{
    // A window may paint itself differently without a compositing manager
    // (the volume popup's card).
    m_window->update();
    scheduleUpdate();
}

bool WindowShaper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // The window has its id and is not mapped yet: shaped now, it
            // never shows a frame of black margins. What the layouts still
            // change is taken in at the next turn.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            updateNow();
            scheduleUpdate();
            break;
        case QEvent::Resize:
        case QEvent::WinIdChange: // a new native window has no shapes yet
            scheduleUpdate();
            break;
        case QEvent::ChildAdded:
            watchChild(static_cast<QChildEvent *>(event)->child());
            break;
        default:
            break;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        if (watched->isWidgetType() && !static_cast<QWidget *>(watched)->isWindow())
            scheduleUpdate();
        break;
    default:
        break;
    }
    return false;
}

void WindowShaper::updateNow()
{
    if (!m_window->isVisible() || !m_window->internalWinId())
        return;
    const plat::WindowHandle id = plat::WindowHandle(m_window->internalWinId());
    const qreal ratio = m_window->devicePixelRatioF();
    QImage image(m_window->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    m_window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    if (compositing()) {
        plat::clearWindowShape(id, plat::ShapeKind::Bounding);
        plat::setWindowShape(id, plat::ShapeKind::Input, alphaRects(image, 1));
    } else {
        // Only what is fully opaque can be shown as it is painted.
        const QVector<QRect> opaque = alphaRects(image, 255);
        plat::setWindowShape(id, plat::ShapeKind::Bounding, opaque);
        plat::setWindowShape(id, plat::ShapeKind::Input, opaque);
    }
    ++m_updates;
    emit shapesUpdated();
}
