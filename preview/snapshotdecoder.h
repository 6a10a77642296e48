#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>

#include <memory>

// Turns the snapshot preview's pictures into images off the GUI thread,
// on the global thread pool, one picture at a time. However fast pictures
// come, at most one waits to be decoded (a newer one takes its place) and
// at most one decoded image waits for the GUI thread (likewise).
//
// Only JPEG and PNG pictures are decoded, told by their own first bytes
// and decoded by that format's decoder alone; anything else is refused. A
// picture is judged by its header (PictureHeader) before it is decoded:
// one whose header gives no size, one larger than MaxSide on either side,
// and one whose decoder finds another size in it than its header gives
// are refused. One wider than the target size is decoded brought down to
// it, one only taller to the target's height, so nothing larger than the
// target reaches the window.
class SnapshotDecoder : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxSide = 8192;

    explicit SnapshotDecoder(QObject *parent = nullptr);
    // Never waits for a picture being decoded; its image is dropped.
    ~SnapshotDecoder() override;

    // Any thread.
    void submit(const QByteArray &picture);
    // The size a wider picture is brought down to; none at first.
    void setTargetSize(const QSize &size);
    // Drops the pictures and images still on their way.
    void clear();
    // Waits until no picture waits or is being decoded (tests); false when
    // that took longer than `ms`.
    bool waitIdle(int ms);

    // The image of a picture: null for bytes that are no JPEG or PNG
    // picture and for a picture refused for its size; brought down to
    // `target` (aspect ratio ignored) when wider than it, to its height
    // when only taller.
    static QImage decode(const QByteArray &picture, const QSize &target);

signals:
    // GUI thread (the object's own).
    void pictureDecoded(const QImage &image);

private:
    struct Shared;
    static void work(const std::shared_ptr<Shared> &shared);
    void deliver();

    std::shared_ptr<Shared> m_shared;
};
