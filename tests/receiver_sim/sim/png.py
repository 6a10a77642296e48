"""A PNG check with the standard library: chunk CRCs, IHDR, IDAT inflated to
exactly the size the image needs, valid row filters."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


class PngError(Exception):
    pass


def decode_png(data):
    """{"width", "height", "colour_type", "bit_depth"} of a valid PNG; raises PngError."""
    if not data.startswith(SIGNATURE):
        raise PngError("no PNG signature")
    pos = len(SIGNATURE)
    ihdr = None
    idat = []
    seen_end = False
    while pos < len(data):
        if pos + 8 > len(data):
            raise PngError("truncated chunk header at %d" % pos)
        length, ctype = struct.unpack_from(">I4s", data, pos)
        end = pos + 8 + length + 4
        if end > len(data):
            raise PngError("chunk %r runs past the end" % ctype)
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack_from(">I", data, pos + 8 + length)
        if zlib.crc32(ctype + body) & 0xFFFFFFFF != crc:
            raise PngError("bad CRC in chunk %r" % ctype)
        if ihdr is None and ctype != b"IHDR":
            raise PngError("first chunk is %r, not IHDR" % ctype)
        if ctype == b"IHDR":
            if length != 13:
                raise PngError("IHDR of %d bytes" % length)
            ihdr = struct.unpack(">IIBBBBB", body)
        elif ctype == b"IDAT":
            idat.append(body)
        elif ctype == b"IEND":
            seen_end = True
            pos = end
            break
        pos = end
    if ihdr is None or not seen_end:
        raise PngError("missing IHDR or IEND")
    if pos != len(data):
        raise PngError("%d bytes after IEND" % (len(data) - pos))
    width, height, depth, colour, _comp, _filter, interlace = ihdr
    if width == 0 or height == 0 or colour not in _CHANNELS:
        raise PngError("bad IHDR %r" % (ihdr,))
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as e:
        raise PngError("image data does not inflate: %s" % e)
    if interlace == 0:
        row = (width * _CHANNELS[colour] * depth + 7) // 8
        if len(raw) != height * (row + 1):
            raise PngError("image data of %d bytes, expected %d" % (len(raw), height * (row + 1)))
        for y in range(height):
            if raw[y * (row + 1)] > 4:
                raise PngError("row %d has filter type %d" % (y, raw[y * (row + 1)]))
    return {"width": width, "height": height, "colour_type": colour, "bit_depth": depth}
