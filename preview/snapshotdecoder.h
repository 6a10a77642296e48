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
// A picture is looked at before it is decoded: one larger than MaxSide on
// either side, or of a kind whose size its header does not give, is
// refused. One wider than the target size is decoded brought down to it.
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

    // The image of a picture: null for bytes that are no picture and for a
    // picture refused for its size; brought down to `target` (aspect ratio
    // ignored) when wider than it.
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
