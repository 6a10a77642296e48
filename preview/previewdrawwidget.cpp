/*
 * Passes the event helper on to the canvas, keeps the pointer itself for clearing, and wipes the
 * canvas whenever the overlay is resized or hidden through its methods.
 */
#include "preview/previewdrawwidget.h"

#include "preview/desktop_eventhelper.h"
#include "preview/scribblearea.h"
#include "ui_previewdrawwidget.h"

#include <QCursor>
#include <QPixmap>

PreviewDrawWidget::PreviewDrawWidget(QWidget *parent) : QWidget(parent), ui(new Ui::PreviewDrawWidget)
{
    ui->setupUi(this);
    // The hot spot (0, 17) puts the cursor's active point at the pixmap's left edge, 17 pixels
    // down.
    setCursor(QCursor(QPixmap(QStringLiteral(":/res/pencil2.png")), 0, 17));
}

PreviewDrawWidget::~PreviewDrawWidget()
{
    delete ui;
}

ScribbleArea *PreviewDrawWidget::canvas() const
{
    return ui->widget_draw;
}

void PreviewDrawWidget::setEventHelper(desktop_eventhelper *helper)
{
    m_eventHelper = helper;
    ui->widget_draw->setEventHelper(helper);
}

void PreviewDrawWidget::detachEventHelper()
{
    hide();
    ui->widget_draw->clearImage();
    // From here on clearAll() wipes only the canvas and no longer calls the helper.
    m_eventHelper = nullptr;
    ui->widget_draw->clearAndDetach();
}

void PreviewDrawWidget::hideAndClear()
{
    hide();
    ui->widget_draw->clearImage();
}

void PreviewDrawWidget::clearAll()
{
    ui->widget_draw->clearImage();
    if (m_eventHelper)
        m_eventHelper->clearDraw();
}

void PreviewDrawWidget::resizeEvent(QResizeEvent *event)
{
    ui->widget_draw->clearImage();
    QWidget::resizeEvent(event);
}
