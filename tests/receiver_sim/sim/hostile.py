"""What a hostile receiver sends: replies without end, a property list that
expands when it is read, floods.

These test that the client bounds what it reads; a correct client drops the
connection or refuses the input and stays small.
"""

import asyncio
import socket
import struct

# The heads of an endless reply, by kind. After the head the bytes never stop.
ENDLESS_HEADS = {
    # a body that is announced far larger than any reply
    "length": b"RTSP/1.0 200 OK\r\nCSeq: %d\r\nContent-Length: 999999999\r\n\r\n",
    # a header line that never ends
    "header": b"RTSP/1.0 200 OK\r\nCSeq: %d\r\nX-Pad: ",
    # a first line that never ends
    "first_line": b"RTSP/1.0 ",
}


def endless_head(kind, cseq):
    head = ENDLESS_HEADS[kind]
    return head % cseq if b"%d" in head else head


async def send_endless(conn, head, block=65536):
    """Writes head, then blocks of "x" until the peer closes; the bytes written."""
    conn.write(head)
    sent = len(head)
    filler = b"x" * block
    try:
        while not conn.writer.is_closing():
            conn.writer.write(filler)
            sent += block
            await conn.writer.drain()
    except (ConnectionError, RuntimeError, OSError):
        pass
    return sent


def _doubling_arrays(levels):
    """Objects 0..levels: the integer 1, then arrays each naming the one
    before twice; read into a tree, object `levels` holds 2**levels leaves."""
    objects = [b"\x10\x01"]                       # 0: the integer 1
    for i in range(1, levels + 1):                # 1..levels: [previous, previous]
        objects.append(bytes([0xA2, i - 1, i - 1]))
    return objects


def _ascii(text):
    head = bytes([0x50 | len(text)]) if len(text) < 15 else bytes([0x5F, 0x10, len(text)])
    return head + text


def _binary_plist(objects):
    """A binary property list of the objects (one-byte references, two-byte
    offsets); the last one is the top."""
    assert len(objects) < 256
    out = bytearray(b"bplist00")
    offsets = []
    for obj in objects:
        offsets.append(len(out))
        out += obj
    table = len(out)
    for off in offsets:
        out += struct.pack(">H", off)
    out += bytes(6) + bytes([2, 1]) + struct.pack(">QQQ", len(objects), len(objects) - 1, table)
    return bytes(out)


def exploding_plist(levels=24):
    """A binary property list of a few hundred bytes: a dictionary with the
    four keys of a video SETUP reply, whose "casting_win_width" is `levels`
    arrays each naming the next one twice. Read into a tree it holds
    2**levels leaves."""
    objects = _doubling_arrays(levels)
    keys = len(objects)
    for key in (b"casting_win_width", b"casting_win_height", b"Framerate", b"feature"):
        objects.append(_ascii(key))
    values = len(objects)
    for text in (b"1080", b"30", b"1"):
        objects.append(_ascii(text))
    objects.append(bytes([0xD4, keys, keys + 1, keys + 2, keys + 3, levels, values, values + 1, values + 2]))
    return _binary_plist(objects)


def exploding_streams(kind, levels=24):
    """A SETUP or TEARDOWN body as a box sends it, {"streams": [{"type":
    kind, "pad": ...}]}, whose "pad" holds 2**levels leaves when read into a
    tree: a reader that expands it before looking at "type" pays for them."""
    objects = _doubling_arrays(levels)
    first = len(objects)
    objects += [_ascii(b"streams"), _ascii(b"type"), _ascii(b"pad"), bytes([0x10, kind])]
    stream = len(objects)
    objects.append(bytes([0xD2, first + 1, first + 2, first + 3, levels]))
    objects.append(bytes([0xA1, stream]))
    objects.append(bytes([0xD1, first, stream + 1]))
    return _binary_plist(objects)


async def flood_lines(conn, line, count, block_lines=1024):
    """Writes `line` count times; the number written before the peer went."""
    written = 0
    try:
        while written < count and not conn.writer.is_closing():
            n = min(block_lines, count - written)
            conn.writer.write(line * n)
            written += n
            await conn.writer.drain()
    except (ConnectionError, RuntimeError, OSError):
        pass
    return written


def flood_datagrams(payloads, sources, dest):
    """Sends payloads[i] from sources[i % len(sources)] (addresses) to dest; blocking."""
    socks = []
    try:
        for address in sources:
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind((address, 0))
            socks.append(s)
        sent = 0
        for i, data in enumerate(payloads):
            try:
                socks[i % len(socks)].sendto(data, dest)
                sent += 1
            except OSError:
                pass
        return sent
    finally:
        for s in socks:
            s.close()


async def flood_datagrams_async(payloads, sources, dest):
    loop = asyncio.get_running_loop()
    return await loop.run_in_executor(None, flood_datagrams, payloads, sources, dest)


_bombs = {}


def png_bomb(width, height):
    """A valid PNG of width x height pixels, one bit each, all black: some
    kilobytes that decode to width x height pixels (a decoder that takes it
    at its word spends the memory and time of the full picture)."""
    key = (int(width), int(height))
    if key not in _bombs:
        import zlib
        w, h = key
        row = bytes(1 + (w + 7) // 8)              # filter byte 0, then zero bits
        packer = zlib.compressobj(9)
        idat = b"".join(packer.compress(row) for _ in range(h)) + packer.flush()

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        _bombs[key] = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 1, 0, 0, 0, 0))
                       + chunk(b"IDAT", idat) + chunk(b"IEND", b""))
    return _bombs[key]
