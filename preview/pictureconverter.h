#pragma once

#include <QRect>
#include <QSize>

#include <memory>

struct AVFrame;
struct SwsContext;

// Turns a decoded picture into 32-bit RGB pixels (bytes blue, green, red,
// 0xff: QImage::Format_RGB32) of the size it is shown at, written into the
// caller's buffer; nothing is written outside the part asked for.
//
// Planar YUV 4:2:0 at the shown size, or at exactly half of it in both
// directions (a 1920x1080 stream in the 960x540 preview), goes through a
// one-pass converter of our own (each shown pixel the average of its 2 x 2
// luma block, chroma taken as it is), straight into the caller's buffer, so
// it is converted once and copied never; every other case goes through
// libswscale's fast bilinear scaler into a picture of the converter's own
// (libswscale may write past the end of a row) and is copied from there. Colours: ITU-R BT.601, video range, or
// full range for pictures marked so, as libswscale converts by default.
class PictureConverter {
public:
    PictureConverter();
    ~PictureConverter();
    PictureConverter(const PictureConverter &) = delete;
    PictureConverter &operator=(const PictureConverter &) = delete;

    // Converts the rectangle `part` (in shown coordinates, inside `target`)
    // of `frame` stretched to `target`: the pixel part.topLeft() goes to
    // dst, rows dstStride bytes apart. False when nothing could be written.
    bool convert(const AVFrame *frame, QSize target, const QRect &part, uchar *dst, qsizetype dstStride);

    // Whether convert() takes our own converter (not libswscale) for this.
    static bool hasDirectPath(const AVFrame *frame, QSize target);

private:
    // What the scaler was made for.
    struct ScalerKey {
        int width = 0, height = 0, format = -1;
        QSize target;
        bool fullRangeMarked = false;
        bool operator==(const ScalerKey &o) const
        {
            return width == o.width && height == o.height && format == o.format && target == o.target
                && fullRangeMarked == o.fullRangeMarked;
        }
    };
    SwsContext *m_scaler = nullptr;
    ScalerKey m_scalerKey;
    struct FrameDeleter {
        void operator()(AVFrame *frame) const;
    };
    // What libswscale writes into: a whole picture with the room its
    // vector code needs past each row.
    std::unique_ptr<AVFrame, FrameDeleter> m_scaled;
};
