#pragma once

#include "core/desktop_thread.h"

#include <QByteArray>
#include <QString>

// The snapshot preview's transport: on its own thread it asks the receiver
// for a JPEG snapshot of its screen every 200 ms (a ScreenCapRequest to UDP
// port 48689) and puts the pictures that come back together. Each complete
// picture goes out as a copy with imageLoadSuccess. There is no time-out: a
// silent receiver only means no pictures.
//
// The reassembly (SnapshotReassembler) is one per process and outlives the
// loaders, so a picture cut off by a stop is finished or dropped by the
// datagrams of the next preview. One loader runs at a time; a lock guards
// the shared state all the same.
class ImageLoader : public desktop_thread {
    Q_OBJECT
public:
    static constexpr quint16 SnapshotPort = 48689;
    static constexpr quint32 RequestIntervalMs = 200;
    static constexpr int ReceiveBufferBytes = 307200;

    explicit ImageLoader(const QString &receiverAddress);
    ~ImageLoader() override;

signals:
    void imageLoadSuccess(const QByteArray &image);
    // Declared for the window's connection; nothing reports a failure.
    void imageLoadFailed();

protected:
    void run() override;

private:
    const QString m_address;
};
