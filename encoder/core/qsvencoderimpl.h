#pragma once

#if defined(TAVELO_HAVE_MFX)

#include <QtGlobal>

#include <mfxvideo++.h>

#include <memory>
#include <vector>

// What QSVEncoder hands over at initialisation.
struct QSVInitParams {
    quint16 dstWidth = 0;
    quint16 dstHeight = 0;
    quint16 srcWidth = 0;
    quint16 srcHeight = 0;
    quint16 targetKbps = 0;
    quint16 frameRate = 0;
    quint16 frameRateD = 1;
    quint16 targetUsage = MFX_TARGETUSAGE_BEST_SPEED; // 7
    quint32 fourCC = 0;
    uchar *header = nullptr; // receives SPS and PPS (at most 200 bytes)
    int *headerLength = nullptr;
};

// The Media SDK side of the Quick Sync encoder: the session, the encoder,
// an optional video pre-processor (VPP) that scales and converts very large
// pictures, the surface pools (system memory) and the bitstream buffer.
// Used on one thread.
class QSVEncoderImpl {
public:
    // Probes: opens a hardware session once and remembers whether it is usable.
    QSVEncoderImpl();
    ~QSVEncoderImpl();
    QSVEncoderImpl(const QSVEncoderImpl &) = delete;
    QSVEncoderImpl &operator=(const QSVEncoderImpl &) = delete;

    bool isUsable() const { return m_usable; }
    mfxIMPL implementation() const { return m_implementation; }
    mfxVersion version() const { return m_version; }

    // Sets the encoder (and, above 4096000 output pixels, the VPP) up.
    // direct: in, whether BGRA frames of the output size will come; out,
    // whether encodeRGB (true) or encodeYUV (false) takes the frames.
    mfxStatus initEncoder(const QSVInitParams &params, bool *direct);
    // A BGRA frame of the source size (through the VPP when there is one).
    mfxStatus encodeRGB(const uchar *frame, uchar *out, int outCapacity, int *length);
    // A planar YUV 4:2:0 picture of the encoder's crop size.
    mfxStatus encodeYUV(const uchar *const planes[3], const int strides[3], uchar *out, int outCapacity, int *length);
    mfxStatus encodeVPP(const uchar *frame, uchar *out, int outCapacity, int *length);
    // Frees everything initEncoder made and closes the session.
    void release();

    // Pure rules, public for tests.
    static int alignUp(int value, int alignment) { return (value + alignment - 1) / alignment * alignment; }
    // A Media SDK version this encoder refuses: 1.25 always; 1.8, 1.11 and
    // 1.17 also when the session had to take an older device path.
    static bool isVersionUsable(mfxVersion version, bool olderDevicePath);
    // The encoder's parameters for a parameter block.
    static mfxVideoParam encoderParams(const QSVInitParams &params, bool videoMemory);
    // The VPP's parameters: BGRA of the source size in, NV12 of the output size out.
    static mfxVideoParam vppParams(const QSVInitParams &params, bool videoMemory);
    // Copies height rows of width x 4 bytes into a surface row by row.
    static void copyBgra(const uchar *frame, int width, int height, uchar *dst, int pitch);
    // Copies a planar YUV 4:2:0 picture into NV12: the luma rows, then the
    // two chroma planes interleaved (U on even bytes, V on odd ones).
    static void copyToNV12(const uchar *const planes[3], const int strides[3], int width, int height, uchar *y,
                           uchar *uv, int pitch);

private:
    struct Surface {
        mfxFrameSurface1 surface;
        std::vector<uchar> pixels;
    };
    using SurfacePool = std::vector<std::unique_ptr<Surface>>;

    static void makeSurfaces(SurfacePool *pool, const mfxFrameInfo &info, int count);
    static mfxFrameSurface1 *freeSurface(SurfacePool &pool);
    // The encoder's next free input surface; null, with the status to
    // return, when the encoder is not open or every surface is in use.
    mfxFrameSurface1 *freeEncoderSurface(mfxStatus *status);
    mfxStatus encodeSurface(mfxFrameSurface1 *surface, uchar *out, int outCapacity, int *length);

    mfxIMPL m_implementation = MFX_IMPL_HARDWARE_ANY | MFX_IMPL_VIA_VAAPI;
    mfxVersion m_version{{0, 1}}; // minor, major: 1.0 until the probe reads the real one
    bool m_usable = false;
    bool m_sessionOpen = false;

    MFXVideoSession m_session;
    std::unique_ptr<MFXVideoENCODE> m_encoder;
    std::unique_ptr<MFXVideoVPP> m_vpp;
    mfxVideoParam m_encParams{};
    mfxVideoParam m_vppParams{};
    mfxExtVPPDoNotUse m_doNotUse{};
    std::vector<mfxU32> m_doNotUseList;
    std::vector<mfxExtBuffer *> m_vppExtParams;
    SurfacePool m_encSurfaces;
    SurfacePool m_vppInSurfaces;
    SurfacePool m_vppOutSurfaces;
    uchar m_parameterSets[200] = {};
    mfxBitstream m_bitstream{};
    std::vector<uchar> m_bitstreamBuffer;
    bool m_useVpp = false;
};

#endif // TAVELO_HAVE_MFX
