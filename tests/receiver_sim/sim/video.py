"""The video data stream (TCP, port-table port "51030").

Every packet is a 128-byte header and a payload. Header, little-endian:
bytes 0-3 payload length, 4-5 type (256 codec configuration, 257 frame),
6-7 zero, 8-11 timestamp fraction, 12-15 timestamp seconds (32.32 fixed
point of the client's millisecond tick), 16-127 zero. A stream starts with a
codec configuration (SPS/PPS) and every re-initialisation sends a new one
before the next frame, which then starts with an IDR picture. The payloads
are written one after the other to an Annex-B H.264 file.
"""

import os
import struct

from .service import TcpService
from .wire import hexdump, nal_units, tick_ms, tick_skew

HEADER_SIZE = 128
TYPE_CONFIG, TYPE_FRAME = 256, 257


def fraction_for_ms(ms):
    """The timestamp fraction of a millisecond remainder, computed as the client does."""
    return int(((ms * 1000) * 4294967296.0) * 0.000001) & 0xFFFFFFFF


def check_header(header):
    """(fields, problems) of one 128-byte packet header."""
    problems = []
    if len(header) != HEADER_SIZE:
        return {}, ["header of %d bytes" % len(header)]
    length, ptype = struct.unpack_from("<IH", header, 0)
    fraction, seconds = struct.unpack_from("<II", header, 8)
    fields = {"length": length, "type": ptype, "seconds": seconds, "fraction": fraction}
    if ptype not in (TYPE_CONFIG, TYPE_FRAME):
        problems.append("type %d, expected 256 or 257" % ptype)
    if header[6:8] != b"\x00\x00":
        problems.append("bytes 6-7 are %s, expected zero" % header[6:8].hex())
    if any(header[16:]):
        nonzero = [i for i in range(16, HEADER_SIZE) if header[i]]
        problems.append("bytes 16-127 are not zero (first at %d)" % nonzero[0])
    guess = round(fraction * 1000 / 4294967296.0)
    ms = next((m for m in (guess - 1, guess, guess + 1) if 0 <= m <= 999 and fraction_for_ms(m) == fraction), None)
    if ms is None:
        problems.append("fraction %d is not a whole millisecond" % fraction)
    else:
        fields["tick"] = (seconds * 1000 + ms) & 0xFFFFFFFF
    return fields, problems


class VideoStream(TcpService):
    key = "video"

    def __init__(self, identity):
        super().__init__(identity)
        self.totals = {"packets": 0, "configs": 0, "frames": 0, "bytes": 0}

    async def serve(self, conn):
        st = conn.state
        st.update(packets=0, configs=0, frames=0, bytes=0, expect="config", last_tick=None)
        st["file"] = os.path.join(self.identity.out_dir, "%s-video-%d.h264" % (self.identity.name, conn.index))
        with open(st["file"], "wb") as out:
            while True:
                header = await conn.reader.read(HEADER_SIZE)
                if not header:
                    return
                if len(header) < HEADER_SIZE:
                    try:
                        header += await conn.reader.readexactly(HEADER_SIZE - len(header))
                    except Exception:
                        self.violation("header", "connection ended inside a packet header", connection=conn.index)
                        return
                fields, problems = check_header(header)
                for p in problems:
                    self.violation("header", p, connection=conn.index, packet=st["packets"], hex=hexdump(header, 16))
                length = fields.get("length", 0)
                if length > self.cfg["max_payload"]:
                    self.violation("header", "payload length %d is implausible; closing" % length,
                                   connection=conn.index)
                    return
                try:
                    payload = await conn.reader.readexactly(length)
                except Exception:
                    self.violation("payload", "connection ended inside a payload of %d bytes" % length,
                                   connection=conn.index)
                    return
                out.write(payload)
                self.on_packet(conn, fields, payload)

    def on_packet(self, conn, fields, payload):
        st = conn.state
        index = st["packets"]
        st["packets"] += 1
        st["bytes"] += len(payload)
        self.totals["packets"] += 1
        self.totals["bytes"] += len(payload)
        ptype = fields.get("type")
        nals = [t for t, _ in nal_units(payload)]
        tick = fields.get("tick")
        if tick is not None:
            skew = tick_skew(tick_ms(), tick)
            if abs(skew) > self.cfg["tick_tolerance_ms"]:
                self.violation("timestamp", "timestamp %d ms away from the tick count" % skew,
                               connection=conn.index, packet=index)
            if st["last_tick"] is not None and tick_skew(tick, st["last_tick"]) < 0:
                self.violation("timestamp", "timestamp went back by %d ms" % -tick_skew(tick, st["last_tick"]),
                               connection=conn.index, packet=index)
            st["last_tick"] = tick
        if self.cfg["log_packets"]:
            self.emit("packet", connection=conn.index, index=index, nal_types=nals, **fields)
        if ptype == TYPE_CONFIG:
            st["configs"] += 1
            self.totals["configs"] += 1
            if st["expect"] == "first_frame":
                self.violation("order", "codec configuration not followed by a frame", connection=conn.index,
                               packet=index)
            if not payload.startswith(b"\x00\x00\x00\x01") and not payload.startswith(b"\x00\x00\x01"):
                self.violation("payload", "codec configuration does not start with a start code",
                               connection=conn.index, packet=index)
            missing = [n for n, t in (("SPS", 7), ("PPS", 8)) if t not in nals]
            if missing:
                self.violation("payload", "codec configuration without %s" % " and ".join(missing),
                               connection=conn.index, packet=index, nal_types=nals)
            others = sorted(set(nals) - {6, 7, 8, 9})
            if others:
                self.violation("payload", "codec configuration holds NAL types %s" % others,
                               connection=conn.index, packet=index)
            self.emit("config", connection=conn.index, index=index, length=len(payload), nal_types=nals,
                      number=st["configs"])
            st["expect"] = "first_frame"
        elif ptype == TYPE_FRAME:
            st["frames"] += 1
            self.totals["frames"] += 1
            # After a configuration the frame is cut at its first 00 00 00 01; other
            # frames are the encoder's whole output, which starts with a start code.
            if st["expect"] == "first_frame" and not payload.startswith(b"\x00\x00\x00\x01"):
                self.violation("payload", "first frame does not start with 00 00 00 01", connection=conn.index,
                               packet=index, hex=hexdump(payload, 8))
            elif not payload.startswith(b"\x00\x00\x00\x01") and not payload.startswith(b"\x00\x00\x01"):
                self.violation("payload", "frame does not start with a start code", connection=conn.index,
                               packet=index, hex=hexdump(payload, 8))
            if st["expect"] == "config":
                self.violation("order", "frame before the codec configuration", connection=conn.index,
                               packet=index)
            elif st["expect"] == "first_frame":
                idr = 5 in nals
                self.emit("first_frame", connection=conn.index, index=index, length=len(payload),
                          nal_types=nals, idr=idr)
                if not idr:
                    self.violation("payload", "first frame after the codec configuration has no IDR picture",
                                   connection=conn.index, packet=index, nal_types=nals)
            st["expect"] = "frame"

    def ended(self, conn):
        st = conn.state
        if "file" in st:
            self.emit("stream_end", connection=conn.index, file=st["file"], packets=st["packets"],
                      configs=st["configs"], frames=st["frames"], bytes=st["bytes"])

    def stats(self):
        s = super().stats()
        s.update(self.totals)
        return s
