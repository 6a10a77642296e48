#include "preview/desktop_preview.h"

#include "core/logger.h"
#include "preview/desktop_preview_toolbar.h"
#include "preview/imageloader.h"
#include "ui_desktop_preview.h"

#include <QPixmap>
#include <QTimer>

desktop_preview::desktop_preview(QWidget *parent) : PreviewWindow(parent), ui(new Ui::desktop_preview)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    buildParts(ui->imageLabel);
    // The normal size is known before the first picture, which is brought
    // down to it.
    showNormalWindow();
}

desktop_preview::~desktop_preview()
{
    m_loader.reset();
    closeEventHelper();
    delete ui;
}

void desktop_preview::startPreview(const QString &receiverIp, const QString &localIp, bool)
{
    if (!m_loader) {
        m_loader = std::make_unique<ImageLoader>(receiverIp);
        // Pictures still on their way from a loader that has been stopped
        // since are dropped.
        const ImageLoader *loader = m_loader.get();
        connect(m_loader.get(), &ImageLoader::imageLoadSuccess, this, [this, loader](const QByteArray &image) {
            if (m_loader.get() == loader)
                showPicture(image);
        });
        connect(m_loader.get(), &ImageLoader::imageLoadFailed, this, [] {});
        m_loader->start();
    }
    if (!eventHelper())
        openEventHelper(receiverIp);

    QWidget::showNormal();
    activateWindow();
    QTimer::singleShot(100, this, &desktop_preview::showNormalWindow);

    captureTyping(receiverIp, localIp);
    LOG_DEBUG() << "desktop_preview::startPreview";
}

void desktop_preview::stopPreview()
{
    if (m_loader) {
        m_loader->stop();
        m_loader.reset();
    }
    closeEventHelper();
    toolbar()->setButtonState(desktop_preview_toolbar::DrawOff);
    hide();
    ui->imageLabel->setText(tr("Loading..."));
    LOG_DEBUG() << "desktop_preview::stopPreview";
}

void desktop_preview::resetServerRotation(int degrees)
{
    LOG_INFO() << "desktop_preview::resetServerRotation" << " rotation " << degrees;
    setRotation(degrees);
    showNormalWindow();
    QTimer::singleShot(1000, this, &desktop_preview::showNormalWindow);
}

bool desktop_preview::isPreviewing()
{
    return m_loader != nullptr;
}

void desktop_preview::showPicture(const QByteArray &image)
{
    QPixmap picture;
    if (!picture.loadFromData(image)) {
        LOG_DEBUG() << "desktop_preview::showPicture" << "not a picture," << image.size() << "bytes";
        return;
    }
    // A picture wider than the window's normal size is brought down to it;
    // the label stretches whatever it shows to its own size.
    const QSize normal = normalSize();
    if (picture.width() > normal.width())
        picture = picture.scaled(normal, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ui->imageLabel->setPixmap(picture);
}

void desktop_preview::toggleFullscreen()
{
    if (m_fullScreen) {
        m_fullScreen = false;
        QWidget::showNormal();
        QTimer::singleShot(100, this, &desktop_preview::showNormalWindow);
    } else {
        m_fullScreen = true;
        showFullScreen();
    }
    showFullScreenButton();
}
