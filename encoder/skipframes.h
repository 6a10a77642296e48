#pragma once

#include <QtGlobal>

#include "encoder/h264bits.h"

#include <deque>
#include <vector>

// Repeats of an unchanged picture without the encoder.
//
// A P picture whose macroblocks are all skipped (P_Skip, no residual) is
// decoded as an exact copy of the picture before it: every skipped
// macroblock of such a picture predicts a zero motion vector, and no edge
// is filtered. Once the encoder has settled on a picture that has not
// changed, further repeats of it can be such pictures, written here in a
// few microseconds instead of the encoder's milliseconds for a whole
// frame. The encoder has settled when it skips every macroblock itself, or
// when each of its slices comes round again to bits it already sent for
// the picture: x264 at its lowest quantisers keeps touching up a few
// pixels by one level and back, in cycles of a few frames, and never skips.
//
// Each picture written here is a reference picture and takes the next
// frame number, so the encoder's later pictures are renumbered to follow on
// (frame_num is a fixed-width field early in the slice header; nothing else
// in them changes, and they still predict from a copy of the picture the
// encoder predicts from).
//
// Only streams this class can follow exactly are handled: one sequence and
// picture parameter set, frames only, picture order count type 2, CABAC,
// no slice groups or redundant pictures. For any other stream it writes
// nothing and passes the encoder's frames through unchanged.
class SkipFrames {
public:
    // Takes the encoder's codec configuration (SPS and PPS, Annex B) and
    // starts counting afresh. False when this stream cannot be followed.
    bool setConfiguration(const uchar *config, int length);
    bool usable() const { return m_usable; }

    // Takes one access unit of the encoder (Annex B, in out[0, length)):
    // renumbers its pictures when repeats were written since the encoder's
    // last key picture. With repeatedPicture (its input was the picture of
    // the unit before) it also notes whether it is an all-skip P picture.
    // Returns the new length (emulation prevention may add or drop a byte),
    // or -1 when the unit cannot be renumbered or no longer fits.
    int takeEncoded(uchar *out, int length, int capacity, bool repeatedPicture);

    // True when the encoder has settled on the unchanged picture: the last
    // access unit taken (for a repeated picture) was a reference P picture
    // that skips every macroblock, or whose every slice is one the encoder
    // sent for the picture not long before (frame numbers aside). Repeats
    // of its picture may then be written.
    bool canRepeat() const { return m_canRepeat; }

    // The encoder's next picture differs from the last one: no repeat until
    // it has settled again.
    void pictureChanged()
    {
        m_canRepeat = false;
        m_history.clear();
    }

    // Writes one all-skip P picture (Annex B, one slice) that repeats the
    // last picture; its length, or -1 when it cannot (see canRepeat()) or
    // does not fit.
    int writeRepeat(uchar *out, int capacity);

    // Repeats written since setConfiguration().
    qint64 repeatsWritten() const { return m_written; }

    // Whether one access unit is a P picture whose slices skip every
    // macroblock; for tests and for takeEncoded().
    bool isAllSkip(const uchar *data, int length) const;

private:
    struct SliceHeader;
    // Reads a slice header; false only when not even its frame number can be read.
    bool parseSliceHeader(const std::vector<uchar> &rbsp, SliceHeader *header) const;
    bool readPSliceRest(h264::BitReader &r, SliceHeader *header) const;
    bool sliceSkipsEverything(const std::vector<uchar> &rbsp, const SliceHeader &header, int *macroblocks) const;
    // Notes the slices of the encoder's unit for an unchanged picture (frame
    // numbers aside): true when every one of them was sent before among the
    // last SettleHistory units for the picture. Also gives the unit's
    // nal_ref_idc and frame_num (0 when a slice is not a plain P slice).
    bool cameRoundAgain(const uchar *data, int length, int *refIdc, int *frameNum);

    bool m_usable = false;
    // From the parameter sets.
    int m_spsId = 0;
    int m_ppsId = 0;
    int m_log2MaxFrameNum = 4;
    int m_chromaArrayType = 1;
    int m_picSizeInMbs = 0;
    int m_picInitQp = 26;
    int m_numRefIdxL0Default = 1;
    bool m_weightedPred = false;
    bool m_deblockingControl = false;
    // Of the stream so far.
    int m_shift = 0;        // repeats since the encoder's last key picture, modulo MaxFrameNum
    int m_lastFrameNum = 0; // frame_num of the last reference picture sent
    qint64 m_written = 0;
    int m_refIdc = 0;       // nal_ref_idc of the last all-skip picture taken
    bool m_canRepeat = false;
    // The encoder's recent slices for the unchanged picture, slice by slice.
    static constexpr int SettleHistory = 16;
    struct SliceHistory {
        int firstMb = 0;
        std::deque<std::vector<uchar>> recent;
    };
    std::vector<SliceHistory> m_history;
    std::vector<uchar> m_renumbered; // takeEncoded's working copy of a unit
};
