#include "preview/snapshotdecoder.h"

#include "core/logger.h"
#include "preview/pictureheader.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImageReader>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <optional>

struct SnapshotDecoder::Shared {
    QMutex mutex;
    QWaitCondition idle;
    // Null once the decoder is gone: nothing is handed to it any more.
    SnapshotDecoder *owner = nullptr;
    std::optional<QByteArray> pending;
    bool working = false;
    QImage ready;
    bool deliveryQueued = false;
    QSize target;
    // Counts clear(): an image of a picture from before it is dropped.
    quint64 generation = 0;
};

SnapshotDecoder::SnapshotDecoder(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

SnapshotDecoder::~SnapshotDecoder()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->pending.reset();
    m_shared->ready = QImage();
}

void SnapshotDecoder::submit(const QByteArray &picture)
{
    QMutexLocker lock(&m_shared->mutex);
    if (!m_shared->owner)
        return;
    m_shared->pending = picture;
    if (m_shared->working)
        return;
    m_shared->working = true;
    std::shared_ptr<Shared> shared = m_shared;
    QThreadPool::globalInstance()->start([shared] { work(shared); });
}

void SnapshotDecoder::setTargetSize(const QSize &size)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->target = size;
}

void SnapshotDecoder::clear()
{
    QMutexLocker lock(&m_shared->mutex);
    ++m_shared->generation;
    m_shared->pending.reset();
    m_shared->ready = QImage();
}

bool SnapshotDecoder::waitIdle(int ms)
{
    QMutexLocker lock(&m_shared->mutex);
    QDeadlineTimer deadline(ms);
    while (m_shared->working) {
        if (!m_shared->idle.wait(&m_shared->mutex, deadline))
            return false;
    }
    return true;
}

void SnapshotDecoder::work(const std::shared_ptr<Shared> &shared)
{
    for (;;) {
        QByteArray picture;
        QSize target;
        quint64 generation = 0;
        {
            QMutexLocker lock(&shared->mutex);
            if (!shared->pending || !shared->owner) {
                shared->working = false;
                shared->idle.wakeAll();
                return;
            }
            picture = std::move(*shared->pending);
            shared->pending.reset();
            target = shared->target;
            generation = shared->generation;
        }
        QImage image = decode(picture, target);
        if (image.isNull())
            continue;
        QMutexLocker lock(&shared->mutex);
        if (!shared->owner || generation != shared->generation)
            continue;
        shared->ready = std::move(image);
        if (!shared->deliveryQueued) {
            shared->deliveryQueued = true;
            // Posted under the lock: the decoder cannot go in between, and
            // a delivery still posted when it goes is dropped with it.
            SnapshotDecoder *owner = shared->owner;
            QMetaObject::invokeMethod(owner, [owner] { owner->deliver(); }, Qt::QueuedConnection);
        }
    }
}

void SnapshotDecoder::deliver()
{
    QImage image;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->deliveryQueued = false;
        image = std::move(m_shared->ready);
        m_shared->ready = QImage();
    }
    if (!image.isNull())
        emit pictureDecoded(image);
}

QImage SnapshotDecoder::decode(const QByteArray &picture, const QSize &target)
{
    // The kind and size come from the picture's own header, read by us: a
    // picture of another kind (one that holds a larger picture than its
    // directory says, say) never reaches an image plugin.
    const PictureHeader header = PictureHeader::read(picture);
    if (header.kind == PictureHeader::Unknown) {
        LOG_DEBUG() << "SnapshotDecoder: not a JPEG or PNG picture," << picture.size() << "bytes";
        return QImage();
    }
    const QSize size = header.size;
    if (!size.isValid()) {
        LOG_DEBUG() << "SnapshotDecoder: a picture whose header gives no size," << picture.size() << "bytes";
        return QImage();
    }
    if (size.width() > MaxSide || size.height() > MaxSide) {
        LOG_WARN() << "SnapshotDecoder: a picture of" << size.width() << "x" << size.height()
                   << "pixels refused: larger than any screen";
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    // That format's decoder and no other: no guessing from the content.
    QImageReader reader(&buffer, PictureHeader::formatName(header.kind));
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    // The decoder reads the header itself; it must find what we found.
    const QSize readerSize = reader.size();
    if (readerSize != size) {
        LOG_WARN() << "SnapshotDecoder: a picture refused: its header says" << size.width() << "x"
                   << size.height() << "pixels, its decoder" << readerSize.width() << "x" << readerSize.height();
        return QImage();
    }
    // Nothing larger than the target goes on to the window, whose label
    // would scale it on the GUI thread: a wider picture is brought down to
    // the target, a taller one to the target's height.
    QSize wanted = size;
    if (target.isValid()) {
        if (size.width() > target.width())
            wanted = target;
        else if (size.height() > target.height())
            wanted = QSize(size.width(), target.height());
    }
    if (wanted != size)
        reader.setScaledSize(wanted);
    const QImage image = reader.read();
    if (image.isNull()) {
        LOG_DEBUG() << "SnapshotDecoder: not a picture:" << reader.errorString();
        return QImage();
    }
    if (image.size() != wanted) {
        LOG_WARN() << "SnapshotDecoder: a picture refused: decoded at" << image.width() << "x" << image.height()
                   << "pixels, not at" << wanted.width() << "x" << wanted.height();
        return QImage();
    }
    return image;
}
