#pragma once

#include "encoder/iscreenencoder.h"

// Whether a Quick Sync session can be opened on this computer (probed once,
// then cached for the life of the process).
bool isQSVAvailable();

// The hardware H.264 encoder over Intel Quick Sync.
class QSVEncoder : public IScreenEncoder {
public:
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

private:
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_dstWidth = 0;
    int m_dstHeight = 0;
};
