"""The cursor stream (UDP 51050 of the receiver).

Each datagram is a 32-byte little-endian header (0x2929, shown 1 or 0, x and
y of the image's top-left corner in a 1920 x 1080 space, PNG length, twelve
zero bytes) followed by the PNG, at least 16 ms apart. A PNG longer than
1350 bytes is only allowed when it was re-encoded at 16 x 16.
"""

import hashlib
import struct
import time

from .png import PngError, decode_png
from .service import Service, open_udp
from .wire import hexdump

HEADER_SIZE = 32
MAGIC = 0x2929
PNG_LIMIT = 1350


def check_datagram(data):
    """(fields, problems) of one cursor datagram."""
    if len(data) < HEADER_SIZE:
        return {}, ["datagram of %d bytes is shorter than the header" % len(data)]
    magic, shown, x, y, length = struct.unpack_from("<IIiiI", data, 0)
    fields = {"shown": shown, "x": x, "y": y, "png_length": length}
    problems = []
    if magic != MAGIC:
        problems.append("magic 0x%x, expected 0x2929" % magic)
    if shown not in (0, 1):
        problems.append("shown is %d" % shown)
    if any(data[20:32]):
        problems.append("bytes 20-31 are not zero")
    if len(data) != HEADER_SIZE + length:
        problems.append("datagram of %d bytes, header says 32 + %d" % (len(data), length))
        return fields, problems
    png = data[HEADER_SIZE:]
    if length:
        try:
            info = decode_png(png)
        except PngError as e:
            problems.append("PNG does not decode: %s" % e)
        else:
            fields.update(width=info["width"], height=info["height"])
            if length > PNG_LIMIT and max(info["width"], info["height"]) != 16:
                problems.append("PNG of %d bytes is over 1350 but %dx%d, not re-encoded at 16x16"
                                % (length, info["width"], info["height"]))
        fields["png_sha1"] = hashlib.sha1(png).hexdigest()[:12]
    return fields, problems


class CursorStream(Service):
    key = "cursor"

    def __init__(self, identity):
        super().__init__(identity)
        self.transport = None
        self.datagrams = 0
        self.last_time = None
        self.min_interval_ms = None
        self.last_state = None

    async def start(self):
        self.port = self.configured_port()
        if not self.cfg["enabled"]:
            return
        self.transport = await open_udp(self.address, self.port, self.on_datagram, self.internal_error)
        self.port = self.transport.port()
        self.listening = True

    async def stop(self):
        if self.transport is not None:
            self.transport.close()
            self.transport = None
        self.listening = False

    def on_datagram(self, data, src, arrival=None):
        now = arrival if arrival is not None else time.time()
        fields, problems = check_datagram(data)
        for p in problems:
            self.violation("datagram", p, sender="%s:%d" % src, hex=hexdump(data, 32))
        self.datagrams += 1
        if self.last_time is not None:
            gap = (now - self.last_time) * 1000
            fields["since_prev_ms"] = round(gap, 1)
            if self.min_interval_ms is None or gap < self.min_interval_ms:
                self.min_interval_ms = gap
            if gap < self.cfg["min_interval_ms"]:
                self.violation("pacing", "datagrams %.1f ms apart" % gap)
        self.last_time = now
        state = tuple(fields.get(k) for k in ("shown", "x", "y", "png_sha1"))
        if self.cfg["log_packets"] or state != self.last_state:
            self.emit("cursor", sender="%s:%d" % src, count=self.datagrams, **fields)
        self.last_state = state

    def stats(self):
        return {"listening": self.listening, "port": self.port, "datagrams": self.datagrams,
                "min_interval_ms": None if self.min_interval_ms is None else round(self.min_interval_ms, 1)}
