#include "encoder/skipframes.h"

#include "encoder/cabac.h"
#include "encoder/h264bits.h"

#include <algorithm>
#include <deque>
#include <cstring>
#include <iterator>

using h264::BitReader;
using h264::BitWriter;

namespace {

enum NalType { NalSlice = 1, NalIdrSlice = 5, NalSps = 7, NalPps = 8 };
enum SliceType { SliceP = 0, SliceB = 1, SliceI = 2, SliceSp = 3, SliceSi = 4 };

// The QP of the slices written here. Nothing in an all-skip slice is
// quantised; at this QP the skip flag's context starts out confident that
// macroblocks are skipped, so the slice stays a few dozen bytes.
constexpr int RepeatSliceQp = 51;

// Escaped bytes of a slice unescaped at least when it is renumbered: far
// more than any slice header holds before its frame number.
constexpr int RenumberPrefix = 32;

// (m, n) of the mb_skip_flag context of P slices (ctxIdx 11) for
// cabac_init_idc 0, 1 and 2.
constexpr int SkipFlagInit[3][2] = {{23, 33}, {22, 25}, {29, 16}};

bool skipScalingList(BitReader &r, int size)
{
    int last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            const qint32 delta = r.se();
            if (delta < -128 || delta > 127)
                return false;
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
    return true;
}

std::vector<uchar> rbspOf(const uchar *stream, const h264::NalUnit &unit)
{
    return h264::unescape(stream + unit.begin, unit.end - unit.begin);
}

} // namespace

struct SkipFrames::SliceHeader {
    int nalType = 0;
    int refIdc = 0;
    int firstMb = 0;
    int sliceType = 0; // 0..4
    size_t frameNumPosition = 0;
    int frameNum = 0;
    // The rest is read only up to frame_num when this is false.
    bool complete = false;
    bool plainReferences = true; // no list modification, no explicit weights, no memory control
    int cabacInitIdc = 0;
    int qp = 0;
    size_t dataPosition = 0;
};

bool SkipFrames::setConfiguration(const uchar *config, int length)
{
    *this = SkipFrames();
    bool haveSps = false, havePps = false;
    int ppsSpsId = -1;
    bool entropyCabac = false;
    for (const h264::NalUnit &unit : h264::splitAnnexB(config, length)) {
        const std::vector<uchar> rbsp = rbspOf(config, unit);
        BitReader r(rbsp.data(), rbsp.size(), 8);
        if (unit.type(config) == NalSps) {
            if (haveSps)
                return false; // one of each only
            const quint32 profile = r.bits(8);
            r.bits(16); // constraint flags, level
            m_spsId = int(r.ue());
            int chromaFormat = 1;
            bool separateColourPlane = false;
            static const quint32 HighProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
            if (std::find(std::begin(HighProfiles), std::end(HighProfiles), profile) != std::end(HighProfiles)) {
                chromaFormat = int(r.ue());
                if (chromaFormat == 3)
                    separateColourPlane = r.bit();
                r.ue(); // bit depths
                r.ue();
                r.bit(); // qpprime_y_zero_transform_bypass_flag
                if (r.bit()) {
                    const int lists = chromaFormat != 3 ? 8 : 12;
                    for (int i = 0; i < lists; ++i) {
                        if (r.bit() && !skipScalingList(r, i < 6 ? 16 : 64))
                            return false;
                    }
                }
            }
            m_chromaArrayType = separateColourPlane ? 0 : chromaFormat;
            const quint32 log2MaxFrameNumMinus4 = r.ue();
            const quint32 pocType = r.ue();
            r.ue(); // max_num_ref_frames
            r.bit(); // gaps_in_frame_num_value_allowed_flag
            const quint32 widthMbs = r.ue() + 1;
            const quint32 heightMapUnits = r.ue() + 1;
            const bool frameMbsOnly = r.bit();
            // Picture order from frame numbers alone, and frames only: a
            // written picture needs nothing but its frame number.
            if (r.overrun() || separateColourPlane || pocType != 2 || !frameMbsOnly || log2MaxFrameNumMinus4 > 12
                || widthMbs > 1024 || heightMapUnits > 1024)
                return false;
            m_log2MaxFrameNum = int(log2MaxFrameNumMinus4) + 4;
            m_picSizeInMbs = int(widthMbs * heightMapUnits);
            haveSps = true;
        } else if (unit.type(config) == NalPps) {
            if (havePps)
                return false;
            m_ppsId = int(r.ue());
            ppsSpsId = int(r.ue());
            entropyCabac = r.bit();
            r.bit(); // bottom_field_pic_order_in_frame_present_flag
            if (r.ue() != 0)
                return false; // slice groups
            const quint32 numRefIdxL0DefaultMinus1 = r.ue();
            r.ue();
            m_weightedPred = r.bit();
            r.bits(2); // weighted_bipred_idc
            const qint32 picInitQpMinus26 = r.se();
            r.se(); // pic_init_qs_minus26
            r.se(); // chroma_qp_index_offset
            m_deblockingControl = r.bit();
            r.bit(); // constrained_intra_pred_flag
            const bool redundantPictures = r.bit();
            if (r.overrun() || redundantPictures || numRefIdxL0DefaultMinus1 > 31 || picInitQpMinus26 < -26
                || picInitQpMinus26 > 25)
                return false;
            m_numRefIdxL0Default = int(numRefIdxL0DefaultMinus1) + 1;
            m_picInitQp = 26 + picInitQpMinus26;
            havePps = true;
        }
    }
    m_usable = haveSps && havePps && ppsSpsId == m_spsId && entropyCabac && m_picSizeInMbs > 0;
    return m_usable;
}

bool SkipFrames::parseSliceHeader(const std::vector<uchar> &rbsp, SliceHeader *h) const
{
    if (rbsp.empty())
        return false;
    h->nalType = rbsp[0] & 0x1f;
    h->refIdc = (rbsp[0] >> 5) & 3;
    BitReader r(rbsp.data(), rbsp.size(), 8);
    const quint32 firstMb = r.ue();
    if (firstMb > quint32(m_picSizeInMbs))
        return false;
    h->firstMb = int(firstMb);
    h->sliceType = int(r.ue() % 5);
    if (int(r.ue()) != m_ppsId)
        return false;
    h->frameNumPosition = r.position();
    h->frameNum = int(r.bits(m_log2MaxFrameNum));
    if (r.overrun())
        return false;
    // The frame number is all a slice needs to be renumbered; only plain P
    // slices are read further. What cannot be read leaves the slice incomplete.
    h->complete = h->sliceType == SliceP && readPSliceRest(r, h);
    return true;
}

bool SkipFrames::readPSliceRest(BitReader &r, SliceHeader *h) const
{
    if (h->nalType == NalIdrSlice)
        r.ue(); // idr_pic_id
    quint32 numRefIdxL0 = quint32(m_numRefIdxL0Default);
    if (r.bit()) // num_ref_idx_active_override_flag
        numRefIdxL0 = r.ue() + 1;
    if (numRefIdxL0 == 0 || numRefIdxL0 > 32)
        return false;
    if (r.bit()) { // ref_pic_list_modification_flag_l0
        h->plainReferences = false;
        for (int guard = 0;; ++guard) {
            const quint32 idc = r.ue();
            if (idc == 3)
                break;
            if (idc > 2 || guard > 64 || r.overrun())
                return false;
            r.ue();
        }
    }
    if (m_weightedPred) {
        r.ue(); // luma_log2_weight_denom
        if (m_chromaArrayType != 0)
            r.ue();
        for (quint32 i = 0; i < numRefIdxL0; ++i) {
            if (r.bit()) {
                h->plainReferences = false;
                r.se();
                r.se();
            }
            if (m_chromaArrayType != 0 && r.bit()) {
                h->plainReferences = false;
                for (int j = 0; j < 4; ++j)
                    r.se();
            }
        }
    }
    if (h->refIdc != 0) {
        if (h->nalType == NalIdrSlice) {
            r.bits(2);
        } else if (r.bit()) { // adaptive_ref_pic_marking_mode_flag
            h->plainReferences = false;
            for (int guard = 0;; ++guard) {
                const quint32 op = r.ue();
                if (op == 0)
                    break;
                if (op > 6 || guard > 64 || r.overrun())
                    return false;
                if (op == 1 || op == 3)
                    r.ue();
                if (op == 2)
                    r.ue();
                if (op == 3 || op == 6)
                    r.ue();
                if (op == 4)
                    r.ue();
            }
        }
    }
    h->cabacInitIdc = int(r.ue());
    const qint32 qpDelta = r.se();
    h->qp = qpDelta >= -64 && qpDelta <= 64 ? m_picInitQp + qpDelta : -1;
    if (m_deblockingControl && r.ue() != 1) {
        r.se(); // slice_alpha_c0_offset_div2
        r.se(); // slice_beta_offset_div2
    }
    if (r.overrun() || h->cabacInitIdc > 2 || h->qp < 0 || h->qp > 51)
        return false;
    h->dataPosition = r.position();
    return true;
}

bool SkipFrames::sliceSkipsEverything(const std::vector<uchar> &rbsp, const SliceHeader &h, int *macroblocks) const
{
    if (!h.complete || h.sliceType != SliceP || !h.plainReferences)
        return false;
    BitReader r(rbsp.data(), rbsp.size(), h.dataPosition);
    while (!r.byteAligned()) {
        if (r.bit() != 1) // cabac_alignment_one_bit
            return false;
    }
    h264::CabacDecoder decoder(r);
    // With every neighbour skipped (or outside the slice) the skip flag
    // always takes the first of its three contexts.
    h264::CabacContext skip
        = h264::CabacContext::initialised(SkipFlagInit[h.cabacInitIdc][0], SkipFlagInit[h.cabacInitIdc][1], h.qp);
    int count = 0;
    for (;;) {
        if (decoder.decodeDecision(skip) != 1)
            return false;
        if (h.firstMb + ++count > m_picSizeInMbs || r.overrun())
            return false;
        if (decoder.decodeTerminate())
            break;
    }
    *macroblocks = count;
    return !r.overrun();
}

bool SkipFrames::isAllSkip(const uchar *data, int length) const
{
    if (!m_usable)
        return false;
    int covered = 0;
    int slices = 0;
    for (const h264::NalUnit &unit : h264::splitAnnexB(data, length)) {
        const int type = unit.type(data);
        if (type == NalIdrSlice)
            return false;
        if (type != NalSlice)
            continue; // SEI and the like decode to nothing
        const std::vector<uchar> rbsp = rbspOf(data, unit);
        SliceHeader h;
        int count = 0;
        if (!parseSliceHeader(rbsp, &h) || h.firstMb != covered || !sliceSkipsEverything(rbsp, h, &count))
            return false;
        covered += count;
        ++slices;
    }
    return slices > 0 && covered == m_picSizeInMbs;
}

bool SkipFrames::cameRoundAgain(const uchar *data, int length, int *refIdc, int *frameNum)
{
    // This unit's slices with their frame numbers blanked.
    std::vector<std::pair<int, std::vector<uchar>>> slices;
    *refIdc = 0;
    for (const h264::NalUnit &unit : h264::splitAnnexB(data, length)) {
        if (unit.type(data) != NalSlice)
            continue; // parameter sets and SEI carry no picture
        std::vector<uchar> rbsp = rbspOf(data, unit);
        SliceHeader h;
        if (!parseSliceHeader(rbsp, &h) || !h.complete || !h.plainReferences) {
            m_history.clear();
            return false;
        }
        if (slices.empty()) {
            *refIdc = h.refIdc;
            *frameNum = h.frameNum;
        }
        h264::overwriteBits(rbsp, h.frameNumPosition, 0, m_log2MaxFrameNum);
        slices.emplace_back(h.firstMb, std::move(rbsp));
    }
    bool sameLayout = !slices.empty() && slices.size() == m_history.size();
    for (size_t i = 0; sameLayout && i < slices.size(); ++i)
        sameLayout = m_history[i].firstMb == slices[i].first;
    if (!sameLayout) {
        m_history.assign(slices.size(), SliceHistory());
        for (size_t i = 0; i < slices.size(); ++i)
            m_history[i].firstMb = slices[i].first;
    }
    bool everySlice = sameLayout;
    for (size_t i = 0; i < slices.size(); ++i) {
        std::deque<std::vector<uchar>> &recent = m_history[i].recent;
        everySlice = everySlice && std::find(recent.begin(), recent.end(), slices[i].second) != recent.end();
        recent.push_back(std::move(slices[i].second));
        if (recent.size() > size_t(SettleHistory))
            recent.pop_front();
    }
    return everySlice;
}

int SkipFrames::takeEncoded(uchar *out, int length, int capacity, bool repeatedPicture)
{
    m_canRepeat = false;
    if (!m_usable || length <= 0)
        return length;
    if (!repeatedPicture && m_shift == 0) {
        // A changed picture with no repeats to follow: nothing to note or renumber.
        m_history.clear();
        return length;
    }
    const int frameNumMask = (1 << m_log2MaxFrameNum) - 1;
    const std::vector<h264::NalUnit> units = h264::splitAnnexB(out, length);
    for (const h264::NalUnit &unit : units) {
        if (unit.type(out) == NalIdrSlice)
            m_shift = 0; // a key picture starts the numbering again
    }

    if (repeatedPicture) {
        // x264 has nothing left to add to an unchanged picture once it skips
        // every macroblock, or once each of its slices comes round again to
        // bits it sent before: at the lowest quantisers it keeps touching up
        // a few pixels by one level and back, in cycles of a few frames per
        // slice. What it would send next is more of the same, and the
        // receiver already shows its picture.
        int refIdc = 0, frameNum = 0;
        const bool cycling = cameRoundAgain(out, length, &refIdc, &frameNum);
        if (refIdc != 0 && (cycling || isAllSkip(out, length))) {
            m_canRepeat = true;
            m_refIdc = refIdc;
            m_lastFrameNum = (frameNum + m_shift) & frameNumMask;
        }
    } else {
        m_history.clear();
    }
    if (m_shift == 0)
        return length;

    // Kept between frames: once repeats were written every frame up to the
    // next key picture passes through here.
    std::vector<uchar> &renumbered = m_renumbered;
    renumbered.clear();
    renumbered.reserve(size_t(length) + 16);
    int copied = 0;
    for (const h264::NalUnit &unit : units) {
        const int type = unit.type(out);
        if (type != NalSlice && type != NalIdrSlice)
            continue;
        renumbered.insert(renumbered.end(), out + copied, out + unit.begin);
        // Only the slice header changes, so only its start is unescaped and
        // escaped again: up to a byte above 3 a little way in, which ends any
        // run of zeros, so that the escaping of the bytes after it does not
        // depend on the bytes before. The rest is copied as it stands.
        int cut = std::min(unit.begin + RenumberPrefix, unit.end);
        while (cut < unit.end && out[cut - 1] <= 3)
            ++cut;
        std::vector<uchar> rbsp = h264::unescape(out + unit.begin, cut - unit.begin);
        SliceHeader h;
        if (cut < unit.end
            && (!parseSliceHeader(rbsp, &h) || h.frameNumPosition + size_t(m_log2MaxFrameNum) > (rbsp.size() - 1) * 8)) {
            // The frame number does not end before the cut's byte: the whole unit then.
            cut = unit.end;
            rbsp = rbspOf(out, unit);
        }
        if (cut == unit.end && !parseSliceHeader(rbsp, &h))
            return -1; // a slice of our own stream that cannot be read: never sent misnumbered
        const int frameNum = (h.frameNum + m_shift) & frameNumMask;
        h264::overwriteBits(rbsp, h.frameNumPosition, quint32(frameNum), m_log2MaxFrameNum);
        h264::appendEscaped(renumbered, rbsp);
        renumbered.insert(renumbered.end(), out + cut, out + unit.end);
        copied = unit.end;
    }
    renumbered.insert(renumbered.end(), out + copied, out + length);
    if (renumbered.size() > size_t(capacity))
        return -1;
    std::memcpy(out, renumbered.data(), renumbered.size());
    return int(renumbered.size());
}

int SkipFrames::writeRepeat(uchar *out, int capacity)
{
    if (!m_canRepeat)
        return -1;
    const int frameNum = (m_lastFrameNum + 1) & ((1 << m_log2MaxFrameNum) - 1);
    BitWriter w;
    // NAL header: a reference picture like the one repeated, a non-IDR slice.
    w.bits(0, 1);
    w.bits(quint32(m_refIdc), 2);
    w.bits(NalSlice, 5);
    w.ue(0);          // first_mb_in_slice: one slice for the whole picture
    w.ue(SliceP + 5); // P, and so is every slice of the picture
    w.ue(quint32(m_ppsId));
    w.bits(quint32(frameNum), m_log2MaxFrameNum);
    w.bit(1); // num_ref_idx_active_override_flag:
    w.ue(0);  // one reference, the picture before
    w.bit(0); // ref_pic_list_modification_flag_l0
    if (m_weightedPred) { // the default weights
        w.ue(0);
        if (m_chromaArrayType != 0)
            w.ue(0);
        w.bit(0);
        if (m_chromaArrayType != 0)
            w.bit(0);
    }
    w.bit(0); // adaptive_ref_pic_marking_mode_flag: the sliding window
    w.ue(0);  // cabac_init_idc
    w.se(RepeatSliceQp - m_picInitQp);
    if (m_deblockingControl)
        w.ue(1); // no deblocking (there is nothing to filter anyway)
    while (!w.byteAligned())
        w.bit(1); // cabac_alignment_one_bit
    h264::CabacEncoder cabac(w);
    h264::CabacContext skip = h264::CabacContext::initialised(SkipFlagInit[0][0], SkipFlagInit[0][1], RepeatSliceQp);
    for (int mb = 0; mb < m_picSizeInMbs; ++mb) {
        cabac.encodeDecision(skip, 1);                   // mb_skip_flag
        cabac.encodeTerminate(mb == m_picSizeInMbs - 1); // end_of_slice_flag; the last one ends in the stop bit
    }
    while (!w.byteAligned())
        w.bit(0);

    std::vector<uchar> unit = {0, 0, 0, 1};
    h264::appendEscaped(unit, w.bytes());
    if (unit.size() > size_t(capacity))
        return -1;
    std::memcpy(out, unit.data(), unit.size());
    m_lastFrameNum = frameNum;
    m_shift = (m_shift + 1) & ((1 << m_log2MaxFrameNum) - 1);
    ++m_written;
    return int(unit.size());
}
