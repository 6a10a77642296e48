/*
 * Cuts an Annex B stream into units, strips and restores emulation prevention, and reads, writes
 * or patches bit fields. Bit positions count RBSP bits, so a unit is unescaped before its fields
 * are read or overwritten and escaped again before it rejoins a stream. Reader and writer build
 * their wider fields on the single-bit method, which alone handles the end of the data or the
 * growth of the buffer.
 */
#include "encoder/h264bits.h"

namespace h264 {

std::vector<NalUnit> splitAnnexB(const uchar *data, int length)
{
    std::vector<NalUnit> units;
    int i = 0;
    // Each unit starts after 00 00 01 and ends at the next one, less the
    // zero bytes in front of it (a four-byte start code's first byte, or
    // trailing zeros); no unit ends in a zero byte.
    auto nextStart = [&](int from) {
        for (int k = from; k + 2 < length; ++k) {
            if (data[k] == 0 && data[k + 1] == 0 && data[k + 2] == 1)
                return k;
        }
        return length;
    };
    i = nextStart(0);
    while (i < length) {
        const int begin = i + 3;
        const int next = nextStart(begin);
        int end = next;
        while (end > begin && data[end - 1] == 0)
            --end;
        // Two start codes with nothing but zeros between them give no unit, so type() and refIdc()
        // have a header byte to read.
        if (end > begin)
            units.push_back(NalUnit{begin, end});
        i = next;
    }
    return units;
}

std::vector<uchar> unescape(const uchar *data, int length)
{
    std::vector<uchar> rbsp;
    rbsp.reserve(size_t(qMax(0, length)));
    int zeros = 0;
    for (int i = 0; i < length; ++i) {
        const uchar b = data[i];
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        rbsp.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return rbsp;
}

void appendEscaped(std::vector<uchar> &out, const std::vector<uchar> &rbsp)
{
    int zeros = 0;
    for (const uchar b : rbsp) {
        // For example 00 00 01 becomes 00 00 03 01. The run of zeros is counted within rbsp alone,
        // whatever out already ends with.
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    if (!rbsp.empty() && rbsp.back() == 0)
        out.push_back(3);
}

quint32 BitReader::bit()
{
    if (m_pos >= m_size * 8) {
        m_overrun = true;
        // The position moves on even past the end, which is why bitsLeft() compares before it
        // subtracts.
        ++m_pos;
        return 0;
    }
    const quint32 b = (m_data[m_pos / 8] >> (7 - m_pos % 8)) & 1;
    ++m_pos;
    return b;
}

quint32 BitReader::bits(int count)
{
    quint32 v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 1) | bit();
    return v;
}

quint32 BitReader::ue()
{
    int leadingZeros = 0;
    while (bit() == 0) {
        // A longer prefix would not fit 32 bits; it is reported as an overrun even when data
        // remains.
        if (++leadingZeros > 31 || m_overrun) {
            m_overrun = true;
            return 0;
        }
    }
    if (leadingZeros == 0)
        return 0;
    // For 00101: two zeros, then the suffix 01, so 4 - 1 + 1 = 4.
    return quint32((quint64(1) << leadingZeros) - 1 + bits(leadingZeros));
}

qint32 BitReader::se()
{
    const quint32 k = ue();
    // Codes 1, 2, 3, 4 give 1, -1, 2, -2.
    const qint64 magnitude = (qint64(k) + 1) / 2;
    return qint32(k % 2 ? magnitude : -magnitude);
}

void BitWriter::bit(quint32 value)
{
    if (m_bits % 8 == 0)
        m_bytes.push_back(0);
    if (value & 1)
        m_bytes.back() |= uchar(0x80 >> (m_bits % 8));
    ++m_bits;
}

void BitWriter::bits(quint32 value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bit((value >> i) & 1);
}

void BitWriter::ue(quint32 value)
{
    // 64 bits keep the largest value from wrapping to 0. For 4, v is 101 in binary and length 2,
    // which writes 00101.
    const quint64 v = quint64(value) + 1;
    int length = 0;
    while ((v >> length) > 1)
        ++length;
    bits(0, length);
    for (int i = length; i >= 0; --i)
        bit(quint32((v >> i) & 1));
}

void BitWriter::se(qint32 value)
{
    ue(value > 0 ? quint32(2 * qint64(value) - 1) : quint32(-2 * qint64(value)));
}

void BitWriter::trailingBits()
{
    bit(1);
    while (m_bits % 8 != 0)
        bit(0);
}

void overwriteBits(std::vector<uchar> &rbsp, size_t bitPosition, quint32 value, int count)
{
    for (int i = 0; i < count; ++i) {
        const size_t pos = bitPosition + size_t(i);
        // Bits beyond the end are dropped; those before it stay written.
        if (pos / 8 >= rbsp.size())
            return;
        const uchar mask = uchar(0x80 >> (pos % 8));
        if ((value >> (count - 1 - i)) & 1)
            rbsp[pos / 8] |= mask;
        else
            rbsp[pos / 8] &= uchar(~mask);
    }
}

} // namespace h264
