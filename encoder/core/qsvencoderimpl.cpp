/*
 * Runs H.264 encoding through a Media SDK session with surfaces in system memory. The constructor
 * probes the runtime version; initEncoder opens a session, settles on BGRA or NV12 input, adds a
 * VPP stage for large NV12 output, and builds the surface pools and the bitstream buffer. Each
 * encode call copies the frame into an unlocked surface and ends in encodeSurface, which submits
 * it, waits and copies the stream out; the VPP route converts in between. release undoes
 * initEncoder, even one that failed half way, and runs at its start and on destruction.
 */
#include "encoder/core/qsvencoderimpl.h"

#if defined(TAVELO_HAVE_MFX)

#include "core/logger.h"
#include "encoder/core/qsvdevice.h"
#include "encoder/core/qsvstatus.h"

#include <QThread>

#include <cstring>

namespace {

// The name failures are printed with.
const char SourceFile[] = "encoder\\core\\QSVEncoderImpl";

// Output pictures above this many pixels are scaled and converted by the VPP
// rather than by the CPU.
constexpr int VppThreshold = 4096000;
constexpr mfxU16 AsyncDepth = 1;
constexpr mfxU32 SyncTimeoutMs = 60000;

#define QSV_FAIL(status) printStatus((status), SourceFile, __LINE__)
// A failed status is printed with the line and returned from the calling function.
#define QSV_RETURN_ON_ERROR(status) \
    do { \
        if ((status) < MFX_ERR_NONE) { \
            QSV_FAIL(status); \
            return (status); \
        } \
    } while (0)

// Points a system-memory surface's planes into its pixel buffer.
void pointPlanes(mfxFrameData &data, uchar *base, const mfxFrameInfo &info)
{
    if (info.FourCC == MFX_FOURCC_RGB4) {
        // The pitch can exceed 16 bits and is split: 16384 pixels are 65536 bytes, stored as high
        // 1 and low 0. pitchOf joins the halves again.
        const mfxU32 pitch = mfxU32(info.Width) * 4;
        data.PitchHigh = mfxU16(pitch >> 16);
        data.PitchLow = mfxU16(pitch & 0xffff);
        data.B = base;
        data.G = base + 1;
        data.R = base + 2;
        data.A = base + 3;
    } else {
        data.PitchHigh = 0;
        data.PitchLow = info.Width;
        data.Y = base;
        // One interleaved chroma plane follows the full luma plane, padding rows included; for
        // 1920 x 1088 it starts at byte 2088960.
        data.UV = base + size_t(info.Width) * info.Height;
        data.V = data.UV + 1;
    }
}

size_t surfaceBytes(const mfxFrameInfo &info)
{
    // NV12 adds half a byte of chroma per pixel: 1920 x 1088 needs 3133440 bytes, against 8355840
    // as BGRA.
    const size_t pixels = size_t(info.Width) * info.Height;
    return info.FourCC == MFX_FOURCC_RGB4 ? pixels * 4 : pixels * 3 / 2;
}

int pitchOf(const mfxFrameData &data)
{
    return int((mfxU32(data.PitchHigh) << 16) | data.PitchLow);
}

} // namespace

QSVEncoderImpl::QSVEncoderImpl()
{
    // One hardware session through VA-API, opened and closed again; the
    // version it reports decides.
    mfxVersion requested{};
    requested.Major = 1;
    requested.Minor = 0;
    MFXVideoSession probe;
    if (probe.Init(m_implementation, &requested) != MFX_ERR_NONE)
        return;
    // Version 1.0 was just the minimum asked for; the version reported here is what initEncoder
    // later requests.
    probe.QueryVersion(&m_version);
    probe.Close();
    m_usable = isVersionUsable(m_version, false);
    LOG_DEBUG() << "dx1: " << m_version.Major << "." << m_version.Minor;
}

QSVEncoderImpl::~QSVEncoderImpl()
{
    release();
}

// 1.25 is refused on either path; 1.8, 1.11 and 1.17 are refused just with olderDevicePath, which
// the constructor passes as false.
bool QSVEncoderImpl::isVersionUsable(mfxVersion version, bool olderDevicePath)
{
    if (version.Major == 1 && version.Minor == 25)
        return false;
    if (olderDevicePath && version.Major == 1 && (version.Minor == 8 || version.Minor == 11 || version.Minor == 17))
        return false;
    return true;
}

mfxVideoParam QSVEncoderImpl::encoderParams(const QSVInitParams &p, bool videoMemory)
{
    mfxVideoParam v;
    // Zero means default or unused for the fields not set below, and reserved fields have to be
    // zero.
    memset(&v, 0, sizeof v);
    const bool rgb = p.fourCC == MFX_FOURCC_RGB4;
    v.mfx.CodecId = MFX_CODEC_AVC;
    v.mfx.TargetUsage = p.targetUsage;
    v.mfx.FrameInfo.FrameRateExtN = p.frameRate;
    v.mfx.FrameInfo.FrameRateExtD = p.frameRateD;
    v.mfx.FrameInfo.FourCC = p.fourCC;
    v.mfx.FrameInfo.ChromaFormat = rgb ? MFX_CHROMAFORMAT_YUV444 : MFX_CHROMAFORMAT_YUV420;
    v.mfx.FrameInfo.PicStruct = MFX_PICSTRUCT_PROGRESSIVE;
    v.mfx.FrameInfo.CropX = 0;
    v.mfx.FrameInfo.CropY = 0;
    // For NV12 the crop covers the aligned width, since the caller stretches the picture to it:
    // 1366 becomes 1408. BGRA is copied unscaled, so its crop keeps the real width and the rest is
    // padding.
    v.mfx.FrameInfo.CropW = mfxU16(rgb ? p.dstWidth : alignUp(p.dstWidth, 64));
    v.mfx.FrameInfo.CropH = p.dstHeight;
    v.mfx.FrameInfo.Width = mfxU16(alignUp(p.dstWidth, rgb ? 16 : 64));
    v.mfx.FrameInfo.Height = mfxU16(alignUp(p.dstHeight, 16));
    // A reference distance of 1 means no B-frames, so no frame has to wait for a later one.
    v.mfx.GopRefDist = 1;
    v.mfx.GopOptFlag = MFX_GOP_STRICT;
    v.mfx.RateControlMethod = MFX_RATECONTROL_VBR;
    v.mfx.TargetKbps = p.targetKbps;
    v.mfx.NumSlice = 1;
    v.mfx.NumRefFrame = 1;
    v.AsyncDepth = AsyncDepth;
    v.IOPattern = videoMemory ? MFX_IOPATTERN_IN_VIDEO_MEMORY : MFX_IOPATTERN_IN_SYSTEM_MEMORY;
    return v;
}

mfxVideoParam QSVEncoderImpl::vppParams(const QSVInitParams &p, bool videoMemory)
{
    mfxVideoParam v;
    memset(&v, 0, sizeof v);
    mfxFrameInfo &in = v.vpp.In;
    in.FourCC = MFX_FOURCC_RGB4;
    in.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
    in.CropW = p.srcWidth;
    in.CropH = p.srcHeight;
    in.Width = mfxU16(alignUp(p.srcWidth, 64));
    in.Height = mfxU16(alignUp(p.srcHeight, 16));
    in.PicStruct = MFX_PICSTRUCT_PROGRESSIVE;
    // Input and output carry the same nominal rate, so the VPP has no frame rate conversion to do;
    // p.frameRate goes to the encoder alone.
    in.FrameRateExtN = 60;
    in.FrameRateExtD = 1;
    mfxFrameInfo &out = v.vpp.Out;
    out.FourCC = MFX_FOURCC_NV12;
    out.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
    out.CropW = p.dstWidth;
    out.CropH = p.dstHeight;
    // These surfaces are also the encoder's input, so the rounding must match the one in
    // encoderParams.
    out.Width = mfxU16(alignUp(p.dstWidth, p.fourCC == MFX_FOURCC_RGB4 ? 16 : 64));
    out.Height = mfxU16(alignUp(p.dstHeight, 16));
    out.PicStruct = MFX_PICSTRUCT_PROGRESSIVE;
    out.FrameRateExtN = 60;
    out.FrameRateExtD = 1;
    v.IOPattern = videoMemory ? (MFX_IOPATTERN_IN_VIDEO_MEMORY | MFX_IOPATTERN_OUT_VIDEO_MEMORY)
                              : (MFX_IOPATTERN_IN_SYSTEM_MEMORY | MFX_IOPATTERN_OUT_SYSTEM_MEMORY);
    v.AsyncDepth = AsyncDepth;
    return v;
}

void QSVEncoderImpl::copyBgra(const uchar *frame, int width, int height, uchar *dst, int pitch)
{
    // The source rows have no padding, while dst rows are pitch bytes apart; pitch must be at
    // least this.
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        memcpy(dst + size_t(y) * pitch, frame + size_t(y) * row, row);
}

void QSVEncoderImpl::copyToNV12(const uchar *const planes[3], const int strides[3], int width, int height, uchar *y,
                                uchar *uv, int pitch)
{
    for (int row = 0; row < height; ++row)
        memcpy(y + size_t(row) * pitch, planes[0] + size_t(row) * strides[0], size_t(width));
    const int chromaWidth = width / 2;
    for (int row = 0; row < height / 2; ++row) {
        const uchar *u = planes[1] + size_t(row) * strides[1];
        const uchar *v = planes[2] + size_t(row) * strides[2];
        uchar *out = uv + size_t(row) * pitch;
        // U goes to even bytes and V to odd ones: U 1, 2 and V 9, 8 become 1, 9, 2, 8.
        for (int i = 0; i < chromaWidth; ++i) {
            out[2 * i] = u[i];
            out[2 * i + 1] = v[i];
        }
    }
}

void QSVEncoderImpl::makeSurfaces(SurfacePool *pool, const mfxFrameInfo &info, int count)
{
    pool->clear();
    for (int i = 0; i < count; ++i) {
        // Held by pointer so that a surface keeps its address as the pool grows; the SDK is given
        // surfaces by address.
        auto s = std::make_unique<Surface>();
        memset(&s->surface, 0, sizeof s->surface);
        s->surface.Info = info;
        // Sized before pointPlanes takes its address; resizing it afterwards would leave the plane
        // pointers dangling.
        s->pixels.assign(surfaceBytes(info), 0);
        pointPlanes(s->surface.Data, s->pixels.data(), info);
        pool->push_back(std::move(s));
    }
}

mfxFrameSurface1 *QSVEncoderImpl::freeSurface(SurfacePool &pool)
{
    // Locked is the SDK's count of its own uses. Nothing is reserved here: until the surface is
    // submitted, a second call returns the same one.
    for (auto &s : pool)
        if (s->surface.Data.Locked == 0)
            return &s->surface;
    return nullptr;
}

mfxStatus QSVEncoderImpl::initEncoder(const QSVInitParams &params, bool *direct)
{
    release();
    mfxStatus status = initSession(m_implementation, m_version, &m_session);
    if (status != MFX_ERR_NONE) {
        QSV_FAIL(status);
        // m_sessionOpen is still false, so a later release() would leave the display open.
        releaseDevices();
        return status;
    }
    // Set before anything else can fail, since the error returns below leave the cleanup to the
    // next release().
    m_sessionOpen = true;
    m_encoder = std::make_unique<MFXVideoENCODE>(m_session);

    // The frames stay in system memory: no device surfaces to share.
    const bool videoMemory = false;
    QSVInitParams block = params;
    m_encParams = encoderParams(block, videoMemory);
    // Query writes its corrections back into m_encParams, so the surfaces and Init below use the
    // corrected values.
    status = m_encoder->Query(&m_encParams, &m_encParams);
    // That warning means the SDK adjusted the parameters, which is acceptable; any other result
    // but success drops BGRA and asks again with NV12.
    if (status != MFX_ERR_NONE && status != MFX_WRN_INCOMPATIBLE_VIDEO_PARAM) {
        LOG_DEBUG() << " switch to nv12";
        block.fourCC = MFX_FOURCC_NV12;
        m_encParams = encoderParams(block, videoMemory);
        status = m_encoder->Query(&m_encParams, &m_encParams);
        QSV_RETURN_ON_ERROR(status);
    }

    const qint64 outputPixels = qint64(block.dstWidth) * block.dstHeight;
    // *direct tells the caller to hand over BGRA. 1920 x 1080 as NV12 is below the threshold, so
    // the caller converts; 3840 x 2160 is 8294400 pixels, so the caller still sends BGRA and the
    // VPP converts.
    if (block.fourCC == MFX_FOURCC_RGB4) {
        *direct = true;
        m_useVpp = false;
    } else if (outputPixels <= VppThreshold) {
        *direct = false;
        m_useVpp = false;
    } else {
        *direct = true;
        m_useVpp = true;
    }

    if (m_useVpp) {
        m_vpp = std::make_unique<MFXVideoVPP>(m_session);
        m_vppParams = vppParams(block, videoMemory);
        // Keep the pre-processor to scaling and conversion.
        m_doNotUseList = {MFX_EXTBUFF_VPP_DENOISE, MFX_EXTBUFF_VPP_SCENE_ANALYSIS, MFX_EXTBUFF_VPP_DETAIL,
                          MFX_EXTBUFF_VPP_PROCAMP};
        memset(&m_doNotUse, 0, sizeof m_doNotUse);
        m_doNotUse.Header.BufferId = MFX_EXTBUFF_VPP_DONOTUSE;
        m_doNotUse.Header.BufferSz = sizeof m_doNotUse;
        m_doNotUse.NumAlg = mfxU32(m_doNotUseList.size());
        // The SDK structures hold plain pointers, so the list, the buffer and the parameter array
        // are members that outlive this call.
        m_doNotUse.AlgList = m_doNotUseList.data();
        m_vppExtParams = {&m_doNotUse.Header};
        m_vppParams.ExtParam = m_vppExtParams.data();
        m_vppParams.NumExtParam = mfxU16(m_vppExtParams.size());
        status = m_vpp->Init(&m_vppParams);
        QSV_RETURN_ON_ERROR(status);
        // Surfaces: BGRA into the VPP, NV12 out of it and into the encoder.
        mfxFrameAllocRequest encRequest;
        memset(&encRequest, 0, sizeof encRequest);
        mfxFrameAllocRequest vppRequest[2];
        memset(vppRequest, 0, sizeof vppRequest);
        status = m_encoder->QueryIOSurf(&m_encParams, &encRequest);
        QSV_RETURN_ON_ERROR(status);
        status = m_vpp->QueryIOSurf(&m_vppParams, vppRequest);
        QSV_RETURN_ON_ERROR(status);
        makeSurfaces(&m_vppInSurfaces, m_vppParams.vpp.In, vppRequest[0].NumFrameSuggested);
        // VPP output and encoder input are the same surfaces, so the pool covers the needs of
        // both.
        makeSurfaces(&m_vppOutSurfaces, m_vppParams.vpp.Out,
                     encRequest.NumFrameSuggested + vppRequest[1].NumFrameSuggested);
    } else {
        mfxFrameAllocRequest request;
        memset(&request, 0, sizeof request);
        status = m_encoder->QueryIOSurf(&m_encParams, &request);
        QSV_RETURN_ON_ERROR(status);
        makeSurfaces(&m_encSurfaces, m_encParams.mfx.FrameInfo, request.NumFrameSuggested + AsyncDepth);
    }

    status = m_encoder->Init(&m_encParams);
    QSV_RETURN_ON_ERROR(status);

    // The sequence and picture parameter sets, start codes included.
    mfxExtCodingOptionSPSPPS sets;
    memset(&sets, 0, sizeof sets);
    sets.Header.BufferId = MFX_EXTBUFF_CODING_OPTION_SPSPPS;
    sets.Header.BufferSz = sizeof sets;
    // Each set gets 100 bytes of m_parameterSets; GetVideoParam replaces the sizes with the number
    // of bytes it wrote.
    sets.SPSBuffer = m_parameterSets;
    sets.SPSBufSize = 100;
    sets.PPSBuffer = m_parameterSets + 100;
    sets.PPSBufSize = 100;
    mfxExtBuffer *ext[1] = {&sets.Header};
    mfxVideoParam current;
    memset(&current, 0, sizeof current);
    current.ExtParam = ext;
    current.NumExtParam = 1;
    status = m_encoder->GetVideoParam(&current);
    QSV_RETURN_ON_ERROR(status);
    // The two sets are joined without a gap: with a 20-byte SPS the PPS starts at byte 20. The
    // header buffer needs room for up to 200 bytes.
    if (block.header && block.headerLength && sets.SPSBufSize && sets.PPSBufSize) {
        memcpy(block.header, sets.SPSBuffer, sets.SPSBufSize);
        memcpy(block.header + sets.SPSBufSize, sets.PPSBuffer, sets.PPSBufSize);
        *block.headerLength = sets.SPSBufSize + sets.PPSBufSize;
    }

    // Zero stands for a multiplier of 1. A size of 1500 with multiplier 2 gives 3000000 bytes.
    const int multiplier = current.mfx.BRCParamMultiplier ? current.mfx.BRCParamMultiplier : 1;
    const size_t bufferBytes = size_t(current.mfx.BufferSizeInKB) * size_t(multiplier) * 1000;
    if (bufferBytes == 0) {
        QSV_FAIL(MFX_ERR_MEMORY_ALLOC);
        return MFX_ERR_MEMORY_ALLOC;
    }
    // Done last: the encode calls take an empty buffer to mean that initialisation did not finish.
    m_bitstreamBuffer.assign(bufferBytes, 0);
    memset(&m_bitstream, 0, sizeof m_bitstream);
    m_bitstream.Data = m_bitstreamBuffer.data();
    m_bitstream.MaxLength = mfxU32(bufferBytes);
    return MFX_ERR_NONE;
}

mfxFrameSurface1 *QSVEncoderImpl::freeEncoderSurface(mfxStatus *status)
{
    if (!m_encoder || m_bitstreamBuffer.empty()) {
        *status = MFX_ERR_NOT_INITIALIZED;
        return nullptr;
    }
    mfxFrameSurface1 *surface = freeSurface(m_encSurfaces);
    if (!surface) {
        QSV_FAIL(MFX_ERR_NOT_FOUND);
        *status = MFX_ERR_MEMORY_ALLOC;
    }
    return surface;
}

mfxStatus QSVEncoderImpl::encodeRGB(const uchar *frame, uchar *out, int outCapacity, int *length)
{
    if (m_useVpp)
        return encodeVPP(frame, out, outCapacity, length);
    mfxStatus status = MFX_ERR_NONE;
    mfxFrameSurface1 *surface = freeEncoderSurface(&status);
    if (!surface)
        return status;
    const mfxFrameInfo &info = surface->Info;
    const int rows = info.CropW && info.CropH ? info.CropH : info.Height;
    const int width = info.CropW && info.CropH ? info.CropW : info.Width;
    copyBgra(frame, width, rows, surface->Data.B, pitchOf(surface->Data));
    return encodeSurface(surface, out, outCapacity, length);
}

mfxStatus QSVEncoderImpl::encodeYUV(const uchar *const planes[3], const int strides[3], uchar *out, int outCapacity,
                                    int *length)
{
    mfxStatus status = MFX_ERR_NONE;
    mfxFrameSurface1 *surface = freeEncoderSurface(&status);
    if (!surface)
        return status;
    const mfxFrameInfo &info = surface->Info;
    const mfxFrameData &data = surface->Data;
    const int pitch = pitchOf(data);
    // Chroma has half the rows, hence CropY / 2, but CropX stays in bytes because a U and V pair
    // spans two luma columns.
    copyToNV12(planes, strides, info.CropW, info.CropH, data.Y + size_t(info.CropY) * pitch + info.CropX,
               data.UV + size_t(info.CropY / 2) * pitch + info.CropX, pitch);
    return encodeSurface(surface, out, outCapacity, length);
}

mfxStatus QSVEncoderImpl::encodeVPP(const uchar *frame, uchar *out, int outCapacity, int *length)
{
    if (!m_vpp || !m_encoder || m_bitstreamBuffer.empty())
        return MFX_ERR_NOT_INITIALIZED;
    mfxFrameSurface1 *in = freeSurface(m_vppInSurfaces);
    if (!in) {
        QSV_FAIL(MFX_ERR_MEMORY_ALLOC);
        return MFX_ERR_MEMORY_ALLOC;
    }
    copyBgra(frame, in->Info.CropW, in->Info.CropH, in->Data.B, pitchOf(in->Data));
    mfxFrameSurface1 *converted = freeSurface(m_vppOutSurfaces);
    if (!converted) {
        QSV_FAIL(MFX_ERR_MEMORY_ALLOC);
        return MFX_ERR_MEMORY_ALLOC;
    }
    // Not waited on: the converted surface goes straight to the encoder in the same session, and
    // the SDK orders the two steps. encodeSurface waits on the encoder's own sync point.
    mfxSyncPoint sync = nullptr;
    mfxStatus status;
    for (;;) {
        status = m_vpp->RunFrameVPPAsync(in, converted, nullptr, &sync);
        if (status != MFX_WRN_DEVICE_BUSY)
            break;
        QThread::msleep(1);
    }
    // The VPP wants more input before it gives a frame; the caller sees success with *length
    // unchanged.
    if (status == MFX_ERR_MORE_DATA)
        return MFX_ERR_NONE;
    QSV_RETURN_ON_ERROR(status);
    return encodeSurface(converted, out, outCapacity, length);
}

mfxStatus QSVEncoderImpl::encodeSurface(mfxFrameSurface1 *surface, uchar *out, int outCapacity, int *length)
{
    mfxSyncPoint sync = nullptr;
    mfxStatus status;
    for (;;) {
        status = m_encoder->EncodeFrameAsync(nullptr, surface, &m_bitstream, &sync);
        if (status <= MFX_ERR_NONE)
            break;
        if (sync) {
            // A warning with work under way counts as success.
            status = MFX_ERR_NONE;
            break;
        }
        // Only a busy device is worth asking again; any other warning
        // without work under way would repeat forever.
        if (status != MFX_WRN_DEVICE_BUSY)
            break;
        QThread::msleep(1);
    }
    if (status != MFX_ERR_NONE)
        return MFX_ERR_NONE; // buffering, or the frame was refused: no output this time
    // The bitstream is complete after this wait, which lasts at most one minute.
    status = m_session.SyncOperation(sync, SyncTimeoutMs);
    QSV_RETURN_ON_ERROR(status);
    if (m_bitstream.DataLength > 0) {
        if (out && length && m_bitstream.DataLength <= mfxU32(outCapacity)) {
            memcpy(out, m_bitstream.Data + m_bitstream.DataOffset, m_bitstream.DataLength);
            *length = int(m_bitstream.DataLength);
        } else {
            // Larger than the caller's buffer: dropped, as the software encoder does.
            printf("Frame too large for buffer (size: %d needed: %u)\n", outCapacity, m_bitstream.DataLength);
            fflush(stdout);
        }
    }
    // The SDK appends after existing data, so without this reset the next frame would follow this
    // one in the buffer.
    m_bitstream.DataLength = 0;
    m_bitstream.DataOffset = 0;
    return MFX_ERR_NONE;
}

void QSVEncoderImpl::release()
{
    // Encoder and VPP close before the pools are cleared, as they may still hold surfaces.
    if (m_encoder) {
        m_encoder->Close();
        m_encoder.reset();
    }
    if (m_vpp) {
        m_vpp->Close();
        m_vpp.reset();
    }
    m_encSurfaces.clear();
    m_vppInSurfaces.clear();
    m_vppOutSurfaces.clear();
    m_vppExtParams.clear();
    m_doNotUseList.clear();
    m_bitstreamBuffer.clear();
    m_bitstreamBuffer.shrink_to_fit();
    // Data pointed into the buffer just freed.
    memset(&m_bitstream, 0, sizeof m_bitstream);
    m_useVpp = false;
    if (m_sessionOpen) {
        m_session.Close();
        m_sessionOpen = false;
        // The display goes after the session that used it.
        releaseDevices();
    }
}

#endif // TAVELO_HAVE_MFX
