#pragma once

#include <QByteArray>
#include <QMutex>

#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// The H.264 decoder of the mirrored preview (libavcodec). It is configured
// with the stream's codec configuration, the SPS and PPS as an Annex-B byte
// stream, and then decodes one Annex-B access unit at a time. Configuration
// and decoding may come from different threads; a mutex keeps them apart.
class H264Decoder {
public:
    // The largest picture decoded, in pixels (4096 x 4096: a 4K screen
    // either way up). The stream's configuration says how large its
    // pictures are; one larger than any screen would cost hundreds of
    // megabytes a picture, so its pictures are refused and none comes out.
    static constexpr int MaxPicturePixels = 4096 * 4096;

    H264Decoder();
    ~H264Decoder();
    H264Decoder(const H264Decoder &) = delete;
    H264Decoder &operator=(const H264Decoder &) = delete;

    // Opens a new decoder with `config` as its extradata, replacing (and
    // freeing) the previous one. False (logged) when it cannot be opened;
    // packets then yield no pictures until the next configuration.
    bool setCodecParam(const QByteArray &config);

    // Decodes one access unit; true when a picture came out, which frame()
    // then holds until the next decode() (only the decoding thread may
    // read it). `number` travels with the packet and
    // comes back as the picture's pts (the decoder keeps no reordering
    // delay, so it is the number of the packet that completed the picture).
    bool decode(const QByteArray &packet, qint64 number = 0);
    const AVFrame *frame() const { return m_frame; }

    bool isOpen() const;
    // How many times a decoder was opened (tests: a repeated configuration
    // must not reopen it).
    int openCount() const;

private:
    mutable QMutex m_mutex;
    AVCodecContext *m_context = nullptr;
    AVFrame *m_frame = nullptr;
    AVFrame *m_received = nullptr;
    AVPacket *m_packet = nullptr;
    int m_opens = 0;
};
