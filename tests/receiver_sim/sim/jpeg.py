"""A baseline JPEG of one solid colour, written without any imaging library.

Every 8 x 8 block of a solid picture holds only its DC coefficient, so the
picture needs no DCT: with a quantisation table of ones the DC value of a
block is 8 x (sample - 128), and each block is its DC difference (zero after
the first) and an end-of-block code. The three components are full-size
(no subsampling) and share one quantisation table and one pair of Huffman
tables: the usual DC table and an AC table that holds only end-of-block.
A decoder gives back the colour within the rounding of the YCbCr conversion.
"""

import functools
import struct

# Code lengths 1..16 and the values of the usual luminance DC table.
DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALUES = list(range(12))
# An AC table with one code, "0", for end-of-block.
AC_BITS = [1] + [0] * 15
AC_VALUES = [0x00]


def _codes(bits, values):
    """The canonical Huffman code of each value: {value: (code, length)}."""
    codes, code, k = {}, 0, 0
    for length, count in enumerate(bits, 1):
        for _ in range(count):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class _BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.n += length
        while self.n >= 8:
            self.n -= 8
            byte = (self.acc >> self.n) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0x00)  # stuffed, so it is no marker
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)  # padded with ones
        return bytes(self.out)


def _segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def ycbcr(rgb):
    r, g, b = rgb
    y = 0.299 * r + 0.587 * g + 0.114 * b
    cb = -0.168736 * r - 0.331264 * g + 0.5 * b + 128
    cr = 0.5 * r - 0.418688 * g - 0.081312 * b + 128
    return [max(0, min(255, int(round(v)))) for v in (y, cb, cr)]


def solid_jpeg(width, height, rgb):
    """The JPEG bytes of a width x height picture filled with rgb (three 0-255 numbers).
    Kept once made: writing a large one takes most of a second, and a snapshot preview asks
    five times a second."""
    return _solid_jpeg(int(width), int(height), tuple(int(v) for v in rgb))


@functools.lru_cache(maxsize=8)
def _solid_jpeg(width, height, rgb):
    if not (0 < width < 65536 and 0 < height < 65536):
        raise ValueError("picture size %dx%d" % (width, height))
    dc_codes, ac_codes = _codes(DC_BITS, DC_VALUES), _codes(AC_BITS, AC_VALUES)
    dcs = [8 * (v - 128) for v in ycbcr(rgb)]
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    bits = _BitWriter()
    previous = [0, 0, 0]
    for _ in range(blocks):
        for c in range(3):
            diff = dcs[c] - previous[c]
            previous[c] = dcs[c]
            size = abs(diff).bit_length()
            code, length = dc_codes[size]
            bits.put(code, length)
            if size:
                bits.put(diff if diff >= 0 else diff + (1 << size) - 1, size)
            code, length = ac_codes[0x00]
            bits.put(code, length)
    frame = struct.pack(">BHHB", 8, height, width, 3) + b"".join(
        struct.pack(">BBB", c, 0x11, 0) for c in (1, 2, 3))
    scan = struct.pack(">B", 3) + b"".join(struct.pack(">BB", c, 0x00) for c in (1, 2, 3)) + b"\x00\x3f\x00"
    return (b"\xff\xd8"
            + _segment(0xDB, b"\x00" + bytes([1] * 64))
            + _segment(0xC0, frame)
            + _segment(0xC4, b"\x00" + bytes(DC_BITS) + bytes(DC_VALUES))
            + _segment(0xC4, b"\x10" + bytes(AC_BITS) + bytes(AC_VALUES))
            + _segment(0xDA, scan)
            + bits.flush()
            + b"\xff\xd9")
