#pragma once

#include "encoder/h264bits.h"

#include <QtGlobal>

// The arithmetic coding engine of H.264's CABAC, for the one context that a
// run of skipped macroblocks uses and for the terminating bin; enough to
// write and to read back the macroblock layer of a P slice in which every
// macroblock is skipped.
namespace h264 {

// The probability state of one context.
struct CabacContext {
    int state = 0; // pStateIdx, 0..63
    int mps = 0;   // valMPS

    // The context initialised from its (m, n) pair for a slice QP.
    static CabacContext initialised(int m, int n, int sliceQp);
};

class CabacEncoder {
public:
    explicit CabacEncoder(BitWriter &out) : m_out(out) {}
    void encodeDecision(CabacContext &context, int bin);
    // A bin of end_of_slice_flag; a 1 flushes the engine, and its last bit
    // is the slice's rbsp_stop_one_bit.
    void encodeTerminate(int bin);

private:
    void renormalise();
    void putBit(int bit);

    BitWriter &m_out;
    quint32 m_low = 0;
    quint32 m_range = 510;
    int m_outstanding = 0;
    bool m_firstBit = true;
};

class CabacDecoder {
public:
    // Starts reading at the reader's position (byte aligned, after the
    // slice header's alignment bits).
    explicit CabacDecoder(BitReader &in);
    int decodeDecision(CabacContext &context);
    int decodeTerminate();

private:
    void renormalise();

    BitReader &m_in;
    quint32 m_range = 510;
    quint32 m_offset = 0;
};

} // namespace h264
