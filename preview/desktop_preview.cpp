#include "preview/desktop_preview.h"

#include "core/logger.h"
#include "preview/desktop_preview_toolbar.h"
#include "preview/imageloader.h"
#include "preview/snapshotdecoder.h"
#include "ui_desktop_preview.h"

#include <QPixmap>
#include <QTimer>

desktop_preview::desktop_preview(QWidget *parent)
    : PreviewWindow(parent), ui(new Ui::desktop_preview), m_decoder(new SnapshotDecoder(this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    buildParts(ui->imageLabel);
    // The normal size is known before the first picture, which is brought
    // down to it.
    showNormalWindow();
    m_decoder->setTargetSize(normalSize());
    connect(m_decoder, &SnapshotDecoder::pictureDecoded, this, [this](const QImage &image) {
        // Pictures still on their way from a loader that has been stopped
        // since are dropped.
        if (m_loader)
            showPicture(image);
    });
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
        m_decoder->clear();
        m_decoder->setTargetSize(normalSize());
        // Straight from the loader's thread to the decoder, which keeps
        // only the newest picture waiting.
        SnapshotDecoder *decoder = m_decoder;
        connect(m_loader.get(), &ImageLoader::imageLoadSuccess, decoder,
                [decoder](const QByteArray &image) { decoder->submit(image); }, Qt::DirectConnection);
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
    m_decoder->clear();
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
    m_decoder->setTargetSize(normalSize());
    QTimer::singleShot(1000, this, &desktop_preview::showNormalWindow);
}

bool desktop_preview::isPreviewing()
{
    return m_loader != nullptr;
}

void desktop_preview::showPicture(const QImage &image)
{
    // A picture wider than the window's normal size comes brought down to
    // it by the decoder; one decoded before the normal size changed is
    // brought down here. The label stretches whatever it shows to its own
    // size.
    const QSize normal = normalSize();
    if (image.width() > normal.width()) {
        m_decoder->setTargetSize(normal);
        ui->imageLabel->setPixmap(
            QPixmap::fromImage(image.scaled(normal, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        return;
    }
    ui->imageLabel->setPixmap(QPixmap::fromImage(image));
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
