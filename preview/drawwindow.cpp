/*
 * Wires a drawing canvas to its tool palette and a reopen button. Colour and width signals are
 * checked here before they reach the canvas, while the clear signal goes straight to it. Closing
 * wipes the canvas and only hides the window, so the same objects serve the next opening.
 */
#include "preview/drawwindow.h"

#include "preview/drawcontroldialog.h"
#include "preview/scribblearea.h"
#include "widgetkit/openwindow.h"
#include "widgetkit/screenprovider.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>

DrawWindow::DrawWindow() : QMainWindow(nullptr)
{
    m_canvas = new ScribbleArea(this);
    m_canvas->setObjectName(QStringLiteral("drawCanvas"));
    setCentralWidget(m_canvas);
    // Set before the first show, because setWindowFlags hides a window that is already visible.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(ScreenProvider::primaryGeometry().size());

    m_palette = new DrawControlDialog(this);
    connect(m_palette, &DrawControlDialog::SignalClear, m_canvas, &ScribbleArea::clearImage);
    connect(m_palette, &DrawControlDialog::SignalColor, this, &DrawWindow::penColor);
    connect(m_palette, &DrawControlDialog::SignalValue, this, &DrawWindow::penWidth);
    connect(m_palette, &DrawControlDialog::SignalClose, this, &DrawWindow::close_click);

    m_openWindow = new OpenWindow(this);
    connect(m_openWindow, &OpenWindow::SignalClick, this, &DrawWindow::open_click);

    // The hot spot is the pixmap's left edge, 17 pixels down, so strokes start there.
    setCursor(QCursor(QPixmap(QStringLiteral(":/res/pencil2.png")), 0, 17));
}

DrawWindow::~DrawWindow() = default;

void DrawWindow::penColor(const QColor &color)
{
    if (color.isValid())
        m_canvas->setPenColor(color);
}

void DrawWindow::penWidth(int width)
{
    if (width > 0)
        m_canvas->setPenWidth(width);
}

void DrawWindow::open_click()
{
    if (isHidden())
        show();
    if (m_palette->isHidden())
        m_palette->show();
}

void DrawWindow::close_click()
{
    m_canvas->clearImage();
    if (m_openWindow->isHidden())
        m_openWindow->show();
    if (isVisible())
        hide();
}

void DrawWindow::hideAll()
{
    m_canvas->clearImage();
    hide();
    // Unlike close_click, this also drops mouse mode, so the palette next appears with pen
    // selected.
    m_palette->resetToPenMode();
    m_palette->hide();
    m_openWindow->hide();
}

void DrawWindow::placeTools()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : ScreenProvider::primaryGeometry();
    // One past the last column: with an area at x 0, 1920 wide, a 300 pixel palette lands at x
    // 1610, leaving a 10 pixel margin.
    const int right = area.x() + area.width();
    m_palette->move(right - m_palette->width() - 10, 70);
    m_openWindow->move(right - m_openWindow->width() - 10, 70);
    m_openWindow->show();
}

void DrawWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open; hide() does not pass through here.
    event->ignore();
}

void DrawWindow::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
}
