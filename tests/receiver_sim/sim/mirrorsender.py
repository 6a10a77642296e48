"""The mirroring sender: the receiver box showing its own screen on the PC.

When the client asks for the preview ("DEDerivoStart" on the command port)
or on a push, the sender opens an RTSP-style session to the client's
embedded mirror receiver (TCP 51040 by default): SETUP of the video stream
(type 110), whose reply names the data port, then SETUP of the sound stream
(type 96), whose reply names the sound ports, and RECORD. It sends an
Annex-B H.264 file as 128-byte-header packets (256 codec configuration, 257
one picture) on the data port at `fps`, and raw AAC-ELD frames of a
"<file>" + "<file>.lengths" pair as RTP datagrams to the sound data port.
"DEDerivoStop" or a push ends it with a TEARDOWN whose stream type is
`teardown_type` (119: the box stopped mirroring by itself). Every socket
is bound to the identity's address, the address the client's preview was
started for.
"""

import asyncio
import base64
import os
import plistlib
import socket
import struct
import time

from . import h264
from .service import Service

HEADER_SIZE = 128
TYPE_CONFIG, TYPE_FRAME = 256, 257
FRAME_SAMPLES = 480
SAMPLE_RATE = 44100


def video_packet(ptype, payload, seconds):
    whole = int(seconds)
    fraction = int((seconds - whole) * 4294967296.0) & 0xFFFFFFFF
    return struct.pack("<IHHII", len(payload), ptype, 0, fraction, whole) + bytes(HEADER_SIZE - 16) + payload


def sound_datagram(sequence, timestamp, ssrc, frame):
    return struct.pack(">BBHII", 0x80, 0x60, sequence & 0xFFFF, timestamp & 0xFFFFFFFF, ssrc) + frame


def read_sound_file(path):
    with open(path, "rb") as f:
        data = f.read()
    with open(path + ".lengths") as f:
        lengths = [int(line) for line in f if line.strip()]
    frames, pos = [], 0
    for n in lengths:
        frames.append(data[pos:pos + n])
        pos += n
    return frames


class SessionError(Exception):
    pass


class MirrorSender(Service):
    key = "mirror_sender"

    def __init__(self, identity):
        super().__init__(identity)
        self.task = None
        self.stop_type = None
        self.sessions = 0
        self.totals = {"configs": 0, "frames": 0, "datagrams": 0}

    async def start(self):
        self.identity.sim.log.add_listener(self._on_event)

    async def stop(self):
        self.identity.sim.log.remove_listener(self._on_event)
        await self._end(None)

    def _on_event(self, record):
        if (record.get("identity") != self.identity.name or record.get("service") != "command"
                or record.get("event") != "preview" or not self.cfg["enabled"] or not self.cfg["on_preview"]):
            return
        if record.get("command") == "DEDerivoStart":
            self._begin(self.cfg["target"] or record.get("peer") or "127.0.0.1")
        elif record.get("command") == "DEDerivoStop":
            asyncio.ensure_future(self._end(self.cfg["teardown_type"]))

    def push(self, args):
        action = args.get("action", "start")
        if action == "start":
            self._begin(args.get("target") or self.cfg["target"] or "127.0.0.1")
            return {"session": self.sessions}
        if action == "stop":
            asyncio.ensure_future(self._end(args.get("teardown_type", self.cfg["teardown_type"])))
            return {}
        raise ValueError("mirror_sender action is \"start\" or \"stop\"")

    def stats(self):
        return dict(running=self.task is not None and not self.task.done(), sessions=self.sessions, **self.totals)

    def _begin(self, target):
        if self.task is not None and not self.task.done():
            return
        self.sessions += 1
        self.stop_type = None
        self.task = asyncio.ensure_future(self._run(target, self.sessions))

    async def _end(self, teardown_type):
        if self.task is None or self.task.done():
            return
        self.stop_type = teardown_type if teardown_type is not None else 0
        try:
            await asyncio.wait_for(asyncio.shield(self.task), 10)
        except asyncio.TimeoutError:
            self.task.cancel()

    # --- the session ----------------------------------------------------------

    async def _run(self, target, number):
        conns = []
        udp = None
        counts = {"configs": 0, "frames": 0, "datagrams": 0}
        try:
            source = (self.address, 0)
            reader, writer = await asyncio.open_connection(target, self.cfg["rtsp_port"], local_addr=source)
            conns.append(writer)
            rtsp = _Rtsp(reader, writer, target)
            self.emit("started", session=number, target=target, rtsp_port=self.cfg["rtsp_port"])
            if self.cfg["challenge"]:
                challenge = base64.b64encode(os.urandom(16)).decode().rstrip("=")
                status, headers, _ = await rtsp.request("OPTIONS", "*", {"Apple-Challenge": challenge})
                self.emit("challenge", session=number, challenge=challenge, status=status,
                          response=headers.get("Apple-Response"))
            video_reply = await self._setup(rtsp, number, {"type": 110})
            video_port = self.cfg["video_port"] or video_reply.get("dataPort")
            if not video_port:
                raise SessionError("the video SETUP reply names no data port")
            _, video = await asyncio.open_connection(target, video_port, local_addr=source)
            conns.append(video)
            sock = video.get_extra_info("socket")
            if sock is not None:
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            sound_port = None
            if self.cfg["audio"]:
                sound_reply = await self._setup(rtsp, number, {"type": 96, "ct": 8, "spf": FRAME_SAMPLES})
                sound_port = sound_reply.get("dataPort")
            await rtsp.request("RECORD", None, {})
            if sound_port:
                udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                udp.bind((self.address, 0))
                udp.setblocking(False)
            await self._stream(video, udp, (target, sound_port), counts)
            if self.stop_type:
                plist = plistlib.dumps({"streams": [{"type": self.stop_type}]}, fmt=plistlib.FMT_BINARY)
                status, _, _ = await rtsp.request("TEARDOWN", None, {}, plist)
                self.emit("teardown", session=number, type=self.stop_type, status=status)
        except (OSError, SessionError, asyncio.IncompleteReadError) as e:
            self.emit("error", session=number, detail="%s: %s" % (type(e).__name__, e))
        except Exception as e:
            self.internal_error(e)
        finally:
            for w in conns:
                w.close()
            if udp is not None:
                udp.close()
            for k, v in counts.items():
                self.totals[k] += v
            self.emit("stopped", session=number, **counts)

    async def _setup(self, rtsp, number, stream):
        body = plistlib.dumps({"streams": [stream]}, fmt=plistlib.FMT_BINARY)
        status, headers, reply = await rtsp.request("SETUP", None, {}, body)
        try:
            decoded = plistlib.loads(reply) if reply else {}
            first = decoded["streams"][0] if reply else {}
        except (plistlib.InvalidFileException, KeyError, IndexError, TypeError, ValueError) as e:
            raise SessionError("SETUP reply body is no stream list: %s" % e)
        self.emit("setup", session=number, stream=stream["type"], status=status, session_header=headers.get("Session"),
                  reply=first)
        if status != 200:
            raise SessionError("SETUP answered %d" % status)
        return first

    async def _stream(self, video, udp, sound_to, counts):
        packets = []
        if self.cfg["video_file"]:
            with open(self.cfg["video_file"], "rb") as f:
                packets = h264.packets(f.read())
        frames = read_sound_file(self.cfg["audio_file"]) if udp is not None and self.cfg["audio_file"] else []
        ssrc = int.from_bytes(os.urandom(4), "big")
        start = time.monotonic()
        vi = ai = 0
        video_period = 1.0 / self.cfg["fps"]
        sound_period = FRAME_SAMPLES / SAMPLE_RATE
        next_video = next_sound = start
        while self.stop_type is None:
            now = time.monotonic()
            if packets and now >= next_video:
                # A configuration goes out with the picture that follows it.
                while True:
                    kind, payload = packets[vi % len(packets)]
                    if vi >= len(packets) and not self.cfg["loop"]:
                        packets = []
                        break
                    vi += 1
                    video.write(video_packet(TYPE_CONFIG if kind == "config" else TYPE_FRAME, payload, now - start))
                    counts["configs" if kind == "config" else "frames"] += 1
                    if kind == "frame":
                        break
                await video.drain()
                next_video += video_period
            if frames and now >= next_sound:
                if ai >= len(frames) and not self.cfg["loop"]:
                    frames = []
                else:
                    frame = frames[ai % len(frames)]
                    try:
                        udp.sendto(sound_datagram(ai, ai * FRAME_SAMPLES, ssrc, frame), sound_to)
                        counts["datagrams"] += 1
                    except (BlockingIOError, OSError):
                        pass
                    ai += 1
                    next_sound += sound_period
            waits = [t for t, active in ((next_video, packets), (next_sound, frames)) if active]
            delay = max(0.0, min(waits) - time.monotonic()) if waits else 0.05
            await asyncio.sleep(min(delay, 0.05))


class _Rtsp:
    """The sender's side of the control connection."""

    def __init__(self, reader, writer, target):
        self.reader = reader
        self.writer = writer
        self.target = target
        self.cseq = 0

    async def request(self, method, uri, headers, body=b""):
        head = "%s %s RTSP/1.0\r\nCSeq: %d\r\n" % (method, uri or "rtsp://%s/mirror" % self.target, self.cseq)
        self.cseq += 1
        for name, value in headers.items():
            head += "%s: %s\r\n" % (name, value)
        if body:
            head += "Content-Type: application/x-apple-binary-plist\r\nContent-Length: %d\r\n" % len(body)
        self.writer.write(head.encode() + b"\r\n" + body)
        await self.writer.drain()
        status_line = await self.reader.readuntil(b"\r\n")
        parts = status_line.decode("latin-1").split(" ", 2)
        if len(parts) < 2 or not parts[1].isdigit():
            raise SessionError("reply status line %r" % status_line)
        reply_headers = {}
        while True:
            line = (await self.reader.readuntil(b"\r\n")).decode("latin-1").rstrip("\r\n")
            if not line:
                break
            name, _, value = line.partition(":")
            reply_headers[name.strip()] = value.strip()
        length = int(reply_headers.get("Content-Length", "0"))
        reply = await self.reader.readexactly(length) if length else b""
        return int(parts[1]), reply_headers, reply
