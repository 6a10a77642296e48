#pragma once

#include "encoder/iscreenencoder.h"

#include <QtGlobal>

#include <memory>

struct AVFrame;
struct SwsContext;
class QSVEncoderImpl;

// Whether a Quick Sync session can be opened on this computer (probed once,
// then cached for the life of the process).
bool isQSVAvailable();

// For tests of the encoder choice: replaces the cached answer (0 or 1), or
// with -1 forgets it so the next call probes again.
void overrideQSVAvailable(int answer);

// The hardware H.264 encoder over Intel Quick Sync (libmfx, frames in system
// memory). Without Quick Sync, init fails with a negative Media SDK status
// and the caller takes the software encoder.
class QSVEncoder : public IScreenEncoder {
public:
    // The output size, the planar frame and the rate init chooses.
    struct Plan {
        int dstWidth = 0;
        int dstHeight = 0;
        int planeWidth = 0;   // the planar frame's width: dstWidth rounded up to 64
        qint64 bitRate = 0;   // bits per second
        int targetKbps = 0;   // what the encoder is given
        bool direct = false;  // BGRA frames go in as they are (no scaling)
        quint32 fourCC = 0;   // "RGB4" when direct, else "NV12"
    };
    static Plan plan(int srcWidth, int srcHeight, int frameRate, int maxLongSide, int maxShortSide);
    static constexpr quint32 FourCC_RGB4 = 0x34424752; // 'R' 'G' 'B' '4'
    static constexpr quint32 FourCC_NV12 = 0x3231564E; // 'N' 'V' '1' '2'

    QSVEncoder();
    ~QSVEncoder() override;

    int init(int srcWidth, int srcHeight, const void *rateControl, int frameRate, int maxLongSide,
             int maxShortSide) override;
    int getHeader(uchar *buffer, int *length) override;
    int encode(const uchar *frame, uchar *out, int *length, int keyFrameHint) override;
    int srcWidth() override { return m_srcWidth; }
    int srcHeight() override { return m_srcHeight; }
    int dstWidth() override { return m_dstWidth; }
    int dstHeight() override { return m_dstHeight; }
    int close() override;

    // Whether init left frames to go in as BGRA (for tests).
    bool directInput() const { return m_direct; }

private:
    std::unique_ptr<QSVEncoderImpl> m_impl;
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_dstWidth = 0;
    int m_dstHeight = 0;
    bool m_direct = false;
    bool m_ready = false; // init succeeded
    AVFrame *m_picture = nullptr;
    uchar *m_pictureBuffer = nullptr;
    SwsContext *m_scaler = nullptr;
    uchar *m_header = nullptr; // 1024 bytes
    int m_headerLength = 0;
};
