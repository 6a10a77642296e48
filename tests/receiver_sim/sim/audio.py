"""The sound stream (UDP, the data port named in the audio SETUP reply).

One datagram per AAC-ELD frame: a 12-byte header (0x80, 0x60, a big-endian
sequence number counting from 0, the client's millisecond tick big-endian,
1, three zero bytes) and one raw access unit of at most 2036 bytes. The
frames of each session go to "<identity>-audio-<n>.eld" one after the other,
with their lengths, one per line, in "<same>.lengths" (raw AAC-ELD has no
framing of its own; the AudioSpecificConfig of the stream is f8e85000).
"""

import os
import struct

from .service import Service, open_udp
from .wire import hexdump, tick_ms, tick_skew

HEADER_SIZE = 12
MAX_FRAME = 2036


def check_header(data):
    """(fields, problems) of one sound datagram."""
    if len(data) < HEADER_SIZE:
        return {}, ["datagram of %d bytes is shorter than the header" % len(data)]
    b0, b1, seq, tick, b8 = struct.unpack_from(">BBHIB", data, 0)
    fields = {"sequence": seq, "tick": tick, "length": len(data) - HEADER_SIZE}
    problems = []
    if b0 != 0x80:
        problems.append("byte 0 is 0x%02x, expected 0x80" % b0)
    if b1 != 0x60:
        problems.append("byte 1 is 0x%02x, expected 0x60" % b1)
    if b8 != 1:
        problems.append("byte 8 is %d, expected 1" % b8)
    if data[9:12] != b"\x00\x00\x00":
        problems.append("bytes 9-11 are %s, expected zero" % data[9:12].hex())
    if len(data) == HEADER_SIZE:
        problems.append("no frame after the header")
    if len(data) - HEADER_SIZE > MAX_FRAME:
        problems.append("frame of %d bytes is longer than 2036" % (len(data) - HEADER_SIZE))
    return fields, problems


class AudioStream(Service):
    key = "audio"

    def __init__(self, identity):
        super().__init__(identity)
        self.transport = None
        self.control_transport = None
        self.control_port = None
        self.session = 0
        self.expected = 0
        self.datagrams = 0
        self.session_datagrams = 0
        self.bytes = 0
        self._files = None
        self.file = None

    async def start(self):
        if not self.cfg["enabled"]:
            self.port = self.control_port = 0
            return
        self.transport = await open_udp(self.address, self.cfg["port"], self.on_datagram, self.internal_error)
        self.port = self.transport.port()
        self.control_transport = await open_udp(self.address, self.cfg["control_port"], self.on_control,
                                                self.internal_error)
        self.control_port = self.control_transport.port()
        self.listening = True

    async def stop(self):
        if self.session_datagrams:
            self.emit("stream_end", session=self.session, datagrams=self.session_datagrams, file=self.file)
            self.session_datagrams = 0
        self._close_files()
        for t in (self.transport, self.control_transport):
            if t is not None:
                t.close()
        self.transport = self.control_transport = None
        self.listening = False

    def new_session(self):
        """An audio SETUP: the next datagram starts a new stream at sequence 0."""
        if self.session_datagrams:
            self.emit("stream_end", session=self.session, datagrams=self.session_datagrams, file=self.file)
        self._close_files()
        self.session += 1
        self.expected = 0
        self.session_datagrams = 0

    def _close_files(self):
        if self._files:
            for f in self._files:
                f.close()
        self._files = None

    def on_control(self, data, src, arrival=None):
        self.emit("control_datagram", sender="%s:%d" % src, hex=hexdump(data))

    def on_datagram(self, data, src, arrival=None):
        fields, problems = check_header(data)
        for p in problems:
            self.violation("header", p, sender="%s:%d" % src, hex=hexdump(data, 16))
        if not fields:
            return
        self.datagrams += 1
        self.session_datagrams += 1
        self.bytes += fields["length"]
        seq = fields["sequence"]
        if seq != self.expected:
            self.violation("sequence", "sequence %d, expected %d" % (seq, self.expected), sequence=seq)
        self.expected = (seq + 1) & 0xFFFF
        skew = tick_skew(tick_ms(), fields["tick"])
        if abs(skew) > self.cfg["tick_tolerance_ms"]:
            self.violation("tick", "tick %d ms away from the tick count" % skew, sequence=seq)
        if self._files is None:
            self.file = os.path.join(self.identity.out_dir, "%s-audio-%d.eld" % (self.identity.name, self.session))
            self._files = (open(self.file, "wb"), open(self.file + ".lengths", "w"))
            self.emit("stream_start", session=self.session, sender="%s:%d" % src, file=self.file, **fields)
        frame = data[HEADER_SIZE:]
        self._files[0].write(frame)
        self._files[1].write("%d\n" % len(frame))
        for f in self._files:
            f.flush()
        if self.cfg["log_packets"]:
            self.emit("packet", sender="%s:%d" % src, **fields)

    def stats(self):
        return {"listening": self.listening, "port": self.port, "control_port": self.control_port,
                "session": self.session, "datagrams": self.datagrams,
                "session_datagrams": self.session_datagrams, "bytes": self.bytes,
                "next_sequence": self.expected, "file": self.file}
