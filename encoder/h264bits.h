#pragma once

#include <QtGlobal>

#include <vector>

// The bits of H.264 NAL units: the units of an Annex B byte stream,
// emulation prevention, and fixed-width and Exp-Golomb fields.
namespace h264 {

// One NAL unit in an Annex B byte stream: [begin, end) holds the unit (its
// header byte first), without the start code before it or the zero bytes
// after it.
struct NalUnit {
    int begin = 0;
    int end = 0;
    int type(const uchar *stream) const { return stream[begin] & 0x1f; }
    int refIdc(const uchar *stream) const { return (stream[begin] >> 5) & 3; }
};

// The NAL units of a byte stream, in order; bytes before the first start
// code are not a unit.
std::vector<NalUnit> splitAnnexB(const uchar *data, int length);

// The unit's bytes without emulation prevention (its RBSP, header byte
// included), and the reverse: the RBSP with a 0x03 after every two zero
// bytes that are followed by a byte of 3 or less, and after two final zeros.
std::vector<uchar> unescape(const uchar *data, int length);
void appendEscaped(std::vector<uchar> &out, const std::vector<uchar> &rbsp);

// Reads fields from an RBSP, most significant bit first. Reading past the
// end gives zeros and marks the reader as overrun.
class BitReader {
public:
    BitReader(const uchar *data, size_t size, size_t bitPosition = 0)
        : m_data(data), m_size(size), m_pos(bitPosition)
    {
    }

    quint32 bit();
    quint32 bits(int count); // count 0..32
    quint32 ue();            // unsigned Exp-Golomb
    qint32 se();             // signed Exp-Golomb
    bool byteAligned() const { return m_pos % 8 == 0; }
    size_t position() const { return m_pos; }
    size_t bitsLeft() const { return m_pos < m_size * 8 ? m_size * 8 - m_pos : 0; }
    bool overrun() const { return m_overrun; }

private:
    const uchar *m_data;
    size_t m_size;
    size_t m_pos;
    bool m_overrun = false;
};

// Writes fields into an RBSP.
class BitWriter {
public:
    void bit(quint32 value);
    void bits(quint32 value, int count); // count 0..32
    void ue(quint32 value);
    void se(qint32 value);
    bool byteAligned() const { return m_bits % 8 == 0; }
    // rbsp_trailing_bits: a one, then zeros up to the byte boundary.
    void trailingBits();
    const std::vector<uchar> &bytes() const { return m_bytes; }

private:
    std::vector<uchar> m_bytes;
    size_t m_bits = 0;
};

// Overwrites count bits at bitPosition of an RBSP with value.
void overwriteBits(std::vector<uchar> &rbsp, size_t bitPosition, quint32 value, int count);

} // namespace h264
