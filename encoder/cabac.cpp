/*
 * Codes and decodes single bins by arithmetic coding, with a context that adapts to the bins seen.
 * Both sides split the current range with the same table and update the context by the same rules,
 * so the decoder must repeat the encoder's sequence of calls with equally initialised contexts.
 * Renormalising after a split keeps the range at 256 or more and moves bits to or from the stream.
 * A terminating 1 ends the work of either object.
 */
#include "encoder/cabac.h"

namespace h264 {

namespace {

// rangeTabLPS: the range of the less probable symbol, by state and by the
// quarter of the current range.
const uchar RangeLps[64][4] = {
    {128, 176, 208, 240}, {128, 167, 197, 227}, {128, 158, 187, 216}, {123, 150, 178, 205},
    {116, 142, 169, 195}, {111, 135, 160, 185}, {105, 128, 152, 175}, {100, 122, 144, 166},
    {95, 116, 137, 158}, {90, 110, 130, 150}, {85, 104, 123, 142}, {81, 99, 117, 135},
    {77, 94, 111, 128}, {73, 89, 105, 122}, {69, 85, 100, 116}, {66, 80, 95, 110},
    {62, 76, 90, 104}, {59, 72, 86, 99}, {56, 69, 81, 94}, {53, 65, 77, 89},
    {51, 62, 73, 85}, {48, 59, 69, 80}, {46, 56, 66, 76}, {43, 53, 63, 72},
    {41, 50, 59, 69}, {39, 48, 56, 65}, {37, 45, 54, 62}, {35, 43, 51, 59},
    {33, 41, 48, 56}, {32, 39, 46, 53}, {30, 37, 43, 50}, {29, 35, 41, 48},
    {27, 33, 39, 45}, {26, 31, 37, 43}, {24, 30, 35, 41}, {23, 28, 33, 39},
    {22, 27, 32, 37}, {21, 26, 30, 35}, {20, 24, 29, 33}, {19, 23, 27, 31},
    {18, 22, 26, 30}, {17, 21, 25, 28}, {16, 20, 23, 27}, {15, 19, 22, 25},
    {14, 18, 21, 24}, {14, 17, 20, 23}, {13, 16, 19, 22}, {12, 15, 18, 21},
    {12, 14, 17, 20}, {11, 14, 16, 19}, {11, 13, 15, 18}, {10, 12, 15, 17},
    {10, 12, 14, 16}, {9, 11, 13, 15}, {9, 11, 12, 14}, {8, 10, 12, 14},
    {8, 9, 11, 13}, {7, 9, 11, 12}, {7, 9, 10, 12}, {7, 8, 10, 11},
    {6, 8, 9, 11}, {6, 7, 9, 10}, {6, 7, 8, 9}, {2, 2, 2, 2},
};

// transIdxLPS: the next state after a less probable symbol.
const uchar NextStateLps[64] = {
    0, 0, 1, 2, 2, 4, 4, 5, 6, 7, 8, 9, 9, 11, 11, 12,
    13, 13, 15, 15, 16, 16, 18, 18, 19, 19, 21, 21, 22, 22, 23, 24,
    24, 25, 26, 26, 27, 27, 28, 29, 29, 30, 30, 30, 31, 32, 32, 33,
    33, 33, 34, 34, 35, 35, 35, 36, 36, 36, 37, 37, 37, 38, 38, 63,
};

inline int nextStateMps(int state)
{
    return state < 62 ? state + 1 : 62;
}

} // namespace

CabacContext CabacContext::initialised(int m, int n, int sliceQp)
{
    const int qp = qBound(0, sliceQp, 51);
    // Clamped to 1..126 so that state ends up in 0..62. With m = 10, n = 50 and QP 26, pre is 16 +
    // 50 = 66, giving state 2 and mps 1.
    const int pre = qBound(1, ((m * qp) >> 4) + n, 126);
    CabacContext c;
    if (pre <= 63) {
        c.state = 63 - pre;
        c.mps = 0;
    } else {
        c.state = pre - 64;
        c.mps = 1;
    }
    return c;
}

void CabacEncoder::encodeDecision(CabacContext &context, int bin)
{
    // Here the range is 256 to 510, so its bits 6 and 7 pick the quarter: 510 >> 6 = 7 selects
    // column 3, and state 0 then splits it into 270 and 240.
    const quint32 lps = RangeLps[context.state][(m_range >> 6) & 3];
    m_range -= lps;
    if (bin != context.mps) {
        m_low += m_range;
        m_range = lps;
        // Tested before the state moves on: a miss at state 0 swaps the probable value and the
        // state stays 0.
        if (context.state == 0)
            context.mps = 1 - context.mps;
        context.state = NextStateLps[context.state];
    } else {
        context.state = nextStateMps(context.state);
    }
    renormalise();
}

void CabacEncoder::encodeTerminate(int bin)
{
    m_range -= 2;
    if (!bin) {
        renormalise();
        return;
    }
    m_low += m_range;
    // Flush: the last of the two bits written at the end is 1.
    m_range = 2;
    // Doubles the range seven times, from 2 to 256, which brings the bits of m_low still to be
    // written up to positions 9 to 7.
    renormalise();
    putBit(int((m_low >> 9) & 1));
    m_out.bits(((m_low >> 7) & 3) | 1, 2);
}

void CabacEncoder::renormalise()
{
    while (m_range < 256) {
        if (m_low < 256) {
            putBit(0);
        } else if (m_low >= 512) {
            m_low -= 512;
            putBit(1);
        } else {
            // The bit still depends on a later carry. It is counted, and putBit writes it after
            // the next settled bit as its opposite: one outstanding bit and then a 1 gives 1, 0.
            m_low -= 256;
            ++m_outstanding;
        }
        m_range <<= 1;
        m_low <<= 1;
    }
}

void CabacEncoder::putBit(int bit)
{
    // The interval starts below 512, so the first settled bit can be nothing but 0; it is dropped,
    // and the decoder's nine-bit start relies on that.
    if (m_firstBit)
        m_firstBit = false;
    else
        m_out.bit(quint32(bit));
    for (; m_outstanding > 0; --m_outstanding)
        m_out.bit(quint32(1 - bit));
}

CabacDecoder::CabacDecoder(BitReader &in) : m_in(in)
{
    m_offset = m_in.bits(9);
}

int CabacDecoder::decodeDecision(CabacContext &context)
{
    const quint32 lps = RangeLps[context.state][(m_range >> 6) & 3];
    m_range -= lps;
    int bin;
    // m_offset is the code value's distance from the bottom of the interval, so reaching m_range
    // means the upper, less probable part.
    if (m_offset >= m_range) {
        bin = 1 - context.mps;
        m_offset -= m_range;
        m_range = lps;
        if (context.state == 0)
            context.mps = 1 - context.mps;
        context.state = NextStateLps[context.state];
    } else {
        bin = context.mps;
        context.state = nextStateMps(context.state);
    }
    renormalise();
    return bin;
}

int CabacDecoder::decodeTerminate()
{
    m_range -= 2;
    if (m_offset >= m_range)
        return 1;
    renormalise();
    return 0;
}

void CabacDecoder::renormalise()
{
    while (m_range < 256) {
        m_range <<= 1;
        m_offset = (m_offset << 1) | m_in.bit();
    }
}

} // namespace h264
