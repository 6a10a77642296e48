#!/usr/bin/env python3
"""The simulator's casting session and streams: SETUP/OPTIONS/SET_PARAMETER/
TEARDOWN with binary property lists, the video stream, sound and cursor
datagrams, sent the way the client sends them.

Opens sockets: run it through tests/support/netns-run (CTest does).
"""

import json
import os
import plistlib
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from simclient import SimProcess  # noqa: E402
from test_units import make_png, plistutil_xml, video_stream  # noqa: E402

ADDR = "127.0.0.2"
UA = "Vexora (Vexora 1.0)"


def tick():
    return int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000) & 0xFFFFFFFF


def video_packet(ptype, payload, t=None):
    t = tick() if t is None else t
    frac = int(((t % 1000) * 1000 * 4294967296.0) * 0.000001)
    return struct.pack("<IHHII", len(payload), ptype, 0, frac, t // 1000) + bytes(112) + payload


def audio_datagram(seq, frame, t=None):
    return bytes([0x80, 0x60]) + struct.pack(">HI", seq, tick() if t is None else t) + b"\x01\x00\x00\x00" + frame


class Session:
    """The client's side of the casting control session."""

    def __init__(self, port):
        self.sock = socket.create_connection((ADDR, port), timeout=5)
        self.cseq = 0
        self.buf = b""

    def request(self, method, headers, body=b"", split=False):
        head = "%s rtsp://%s RTSP/1.0\r\nCSeq: %d\r\nUser-Agent: %s\r\n" % (method, ADDR, self.cseq, UA)
        head += "".join("%s: %s\r\n" % h for h in headers) + "\r\n"
        self.cseq += 1
        if split:   # header through a text stream, then the body: two writes
            self.sock.sendall(head.encode())
            time.sleep(0.05)
            self.sock.sendall(body)
        else:
            self.sock.sendall(head.encode() + body)

    def reply(self, timeout=2.0):
        """(raw reply bytes, body) of one reply, or None."""
        self.sock.settimeout(timeout)
        deadline = time.monotonic() + timeout
        try:
            while b"\r\n\r\n" not in self.buf:
                self.sock.settimeout(max(deadline - time.monotonic(), 0.01))
                chunk = self.sock.recv(65536)
                if not chunk:
                    return None
                self.buf += chunk
            head = self.buf.split(b"\r\n\r\n", 1)[0]
            n = int(head.split(b"Content-Length: ")[1].split(b"\r\n")[0])
            total = len(head) + 4 + n
            while len(self.buf) < total:
                self.sock.settimeout(max(deadline - time.monotonic(), 0.01))
                chunk = self.sock.recv(65536)
                if not chunk:
                    return None
                self.buf += chunk
        except socket.timeout:
            return None
        raw, self.buf = self.buf[:total], self.buf[total:]
        return raw, raw[len(head) + 4:]

    def video_setup(self, split=False, **changes):
        body = plistlib.dumps({"streams": [video_stream(**changes)]}, fmt=plistlib.FMT_BINARY, sort_keys=False)
        self.request("SETUP", [("AspectRatio", 0), ("Content-Length", len(body))], body, split)

    def audio_setup(self):
        body = plistlib.dumps({"streams": [{"type": 96, "audioFormat": 16777216}]}, fmt=plistlib.FMT_BINARY,
                              sort_keys=False)
        self.request("SETUP", [("Content-Length", len(body))], body)

    def options(self, ppt=0, pause=0):
        self.request("OPTIONS", [("PPTSlideShow", ppt), ("WindowSharePause", pause), ("Content-Length", 0)])

    def close(self):
        self.sock.close()


class CastingSessionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = SimProcess(scenario={"identities": [{"name": "r1", "address": ADDR}]})

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()

    def session(self):
        s = Session(self.sim.port("rtsp"))
        self.addCleanup(s.close)
        return s

    def test_a_whole_session(self):
        mark = self.sim.mark()
        s = self.session()
        s.video_setup(split=True)
        raw, body = s.reply()
        self.assertEqual(raw, b"RTSP/1.0 200 OK\r\nCSeq: 0\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        xml, value = plistutil_xml(body)
        self.assertEqual(value, {"casting_win_width": "1920", "casting_win_height": "1080", "Framerate": "30",
                                 "feature": "1"})
        s.audio_setup()
        raw, body = s.reply()
        self.assertTrue(raw.startswith(b"RTSP/1.0 200 OK\r\nCSeq: 1\r\n"))
        xml, value = plistutil_xml(body)
        self.assertEqual(value, {"streams": [{"type": 96, "dataPort": self.sim.port("audio"),
                                              "controlPort": self.sim.identities["r1"]["audio_control_port"],
                                              "mousePort": 51050}]})
        s.options()
        self.assertEqual(s.reply()[0], b"RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Length: 0\r\n\r\n")
        resize = {"casting_win_width": 1280, "casting_win_height": 720, "Framerate": 0, "feature": 1}
        self.assertTrue(self.sim.command("push", service="rtsp", body=resize)["ok"])
        s.options(pause=1)
        self.assertEqual(json.loads(s.reply()[1]), resize)
        s.request("SET_PARAMETER", [("Content-Length", 0), ("AspectRatio", 2)])
        self.assertIsNotNone(s.reply())
        body = plistlib.dumps({"streams": [video_stream()]}, fmt=plistlib.FMT_BINARY, sort_keys=False)
        s.request("TEARDOWN", [("Content-Length", len(body))], body)
        self.assertIsNotNone(s.reply())
        setup = self.sim.wait_event(since=mark, event="setup", stream="video")
        self.assertEqual(setup["keys"], list(video_stream()))
        self.assertEqual(setup["body"]["streams"][0]["machine_name"]["text"], "PC")
        self.assertEqual(self.sim.wait_event(since=mark, event="set_parameter")["aspect_ratio"], "2")
        opts = self.sim.events(since=mark, event="options")
        self.assertEqual([o["window_share_pause"] for o in opts], ["0", "1"])
        self.sim.wait_event(since=mark, event="teardown")
        self.assertEqual(self.sim.violations(since=mark, service="rtsp"), [])

    def test_requests_are_checked(self):
        cases = [
            ("CSeq not from 0", lambda s: (setattr(s, "cseq", 1), s.video_setup())),
            ("audio first", lambda s: s.audio_setup()),
            ("key missing", lambda s: s.video_setup(showKeyboardMenu=None)),
            ("wrong agent", lambda s: s.sock.sendall(
                b"SETUP rtsp://127.0.0.2 RTSP/1.0\r\nCSeq: 0\r\nUser-Agent: Qt\r\nAspectRatio: 0\r\n"
                b"Content-Length: 3\r\n\r\nabc")),
            ("OPTIONS with a body length", lambda s: s.request(
                "OPTIONS", [("PPTSlideShow", 0), ("WindowSharePause", 0), ("Content-Length", 1)], b"x")),
        ]
        for name, act in cases:
            mark = self.sim.mark()
            s = self.session()
            act(s)
            s.reply()
            self.assertTrue(self.sim.violations(since=mark, service="rtsp"), name)

    def test_reply_modes(self):
        self.sim.command("set", path="rtsp.setup_mode", value="split")
        s = self.session()
        s.video_setup()
        s.sock.settimeout(0.2)
        head = s.sock.recv(65536)
        self.assertTrue(head.endswith(b"\r\n\r\n"))            # the body follows 300 ms later
        s.buf = head
        self.assertIsNotNone(s.reply())
        self.sim.command("set", path="rtsp.setup_mode", value="answer")
        self.sim.command("set", path="rtsp.video_reply", value=None)
        s.audio_setup()
        s.reply()
        s2 = self.session()
        s2.video_setup()
        self.assertTrue(s2.reply()[0].endswith(b"Content-Length: 0\r\n\r\n"))
        self.sim.command("set", path="rtsp.options_mode", value="silent")
        s2.audio_setup()
        s2.reply()
        s2.options()
        self.assertIsNone(s2.reply(0.3))
        self.sim.command("set", path="rtsp.options_mode", value="answer")
        self.assertGreaterEqual(self.sim.command("close", service="rtsp")["closed"], 2)


def h264_stream(frames):
    """A small real H.264 stream from ffmpeg, cut into the client's packets:
    the SPS/PPS (and SEI) as one configuration, then each picture's slice."""
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "in.h264")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10",
                        "-frames:v", str(frames), "-c:v", "libx264", "-g", "100", "-bf", "0",
                        "-x264-params", "keyint=100", "-f", "h264", path], check=True)
        with open(path, "rb") as f:
            data = f.read()
    starts = [i for i in range(len(data) - 4) if data[i:i + 4] == b"\x00\x00\x00\x01"
              or (data[i:i + 3] == b"\x00\x00\x01" and (i == 0 or data[i - 1] != 0))]
    nals = [data[a:b] for a, b in zip(starts, starts[1:] + [len(data)])]
    nals = [n if n.startswith(b"\x00\x00\x00\x01") else b"\x00" + n for n in nals]
    config = b"".join(n for n in nals if n[4] & 0x1F in (6, 7, 8))
    pictures = [n for n in nals if n[4] & 0x1F in (1, 5)]
    return config, pictures


class StreamTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = SimProcess(scenario={"identities": [{"name": "r1", "address": ADDR}]})

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()

    def test_video_stream_is_written_as_annex_b(self):
        mark = self.sim.mark()
        config, pictures = h264_stream(6)
        self.assertEqual(len(pictures), 6)
        with socket.create_connection((ADDR, self.sim.port("video"))) as v:
            sent = b""
            for i, pic in enumerate(pictures):
                if i in (0, 3):
                    # a re-initialisation sends the configuration again before a new IDR picture
                    packet = config
                    v.sendall(video_packet(256, packet))
                    sent += packet
                    if i == 3:
                        pic = pictures[0]
                # the header in one write, the payload in pieces of at most 600 bytes
                packet = video_packet(257, pic)
                v.sendall(packet[:128])
                for piece in range(128, len(packet), 600):
                    v.sendall(packet[piece:piece + 600])
                sent += pic
        end = self.sim.wait_event(since=mark, event="stream_end", service="video")
        self.assertEqual((end["packets"], end["configs"], end["frames"]), (8, 2, 6))
        with open(end["file"], "rb") as f:
            self.assertEqual(f.read(), sent)
        firsts = self.sim.events(since=mark, event="first_frame")
        self.assertEqual([f["idr"] for f in firsts], [True, True])
        probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                "-show_entries", "stream=nb_read_frames,width,height", "-of", "json", end["file"]],
                               capture_output=True, check=True)
        info = json.loads(probe.stdout)["streams"][0]
        self.assertEqual((info["width"], info["height"], int(info["nb_read_frames"])), (64, 48, 6))
        self.assertEqual(probe.stderr, b"")
        self.assertEqual(self.sim.violations(since=mark, service="video"), [])

    def test_video_faults_are_reported(self):
        config, pictures = h264_stream(2)
        now = tick()
        cases = [
            ("frame first", [video_packet(257, pictures[0])], "order"),
            ("no IDR after the configuration", [video_packet(256, config), video_packet(257, pictures[1])],
             "payload"),
            ("type 258", [video_packet(258, config)], "header"),
            ("bytes 6-7", [video_packet(256, config)[:6] + b"\x01\x00" + video_packet(256, config)[8:]], "header"),
            ("timestamp backwards", [video_packet(256, config, now), video_packet(257, pictures[0], now - 40)],
             "timestamp"),
            ("an old timestamp", [video_packet(256, config, now - 20000)], "timestamp"),
            ("frame without start code", [video_packet(256, config), video_packet(257, pictures[0][1:])], "payload"),
        ]
        for name, packets, check in cases:
            mark = self.sim.mark()
            with socket.create_connection((ADDR, self.sim.port("video"))) as v:
                for p in packets:
                    v.sendall(p)
            self.sim.wait_event(since=mark, event="stream_end", service="video")
            checks = {e["check"] for e in self.sim.violations(since=mark)}
            self.assertIn(check, checks, name)

    def test_sound_datagrams(self):
        self.sim.command("set", path="audio.log_packets", value=True)
        mark = self.sim.mark()
        port = self.sim.port("audio")
        frames = [bytes([i]) * (100 + i) for i in range(10)]
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
            for seq, frame in enumerate(frames):
                u.sendto(audio_datagram(seq, frame), (ADDR, port))
            start = self.sim.wait_event(since=mark, event="stream_start", service="audio")
            packets = self.sim.wait_count(10, since=mark, event="packet", service="audio")
            self.assertEqual([p["sequence"] for p in packets], list(range(10)))
            self.assertEqual(self.sim.violations(since=mark, service="audio"), [])
            stats = self.sim.command("stats")["stats"]["r1"]["audio"]
            self.assertEqual(stats["session_datagrams"], 10)
            with open(start["file"], "rb") as f:
                self.assertEqual(f.read(), b"".join(frames))
            with open(start["file"] + ".lengths") as f:
                self.assertEqual([int(x) for x in f.read().split()], [len(x) for x in frames])
            cases = [
                (audio_datagram(11, b"x"), "sequence"),               # 10 is missing
                (audio_datagram(12, b"x")[:8] + b"\x02" + audio_datagram(12, b"x")[9:], "header"),
                (b"\x81" + audio_datagram(13, b"x")[1:], "header"),
                (audio_datagram(14, b""), "header"),
                (audio_datagram(15, b"x", tick() - 20000), "tick"),
            ]
            for data, check in cases:
                m = self.sim.mark()
                u.sendto(data, (ADDR, port))
                v = self.sim.wait_event(since=m, event="violation", service="audio")
                self.assertEqual(v["check"], check, data.hex())

    def test_cursor_datagrams(self):
        mark = self.sim.mark()
        png = make_png(32, 32)
        good = struct.pack("<IIiiI", 0x2929, 1, 92, 92, len(png)) + bytes(12) + png
        hidden = struct.pack("<IIiiI", 0x2929, 0, 0, 0, 0) + bytes(12)
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
            for data in (good, good, hidden):
                u.sendto(data, (ADDR, 51050))
                time.sleep(0.02)
            cursors = self.sim.wait_count(2, since=mark, event="cursor")
            self.assertEqual([(c["shown"], c["x"], c.get("width")) for c in cursors], [(1, 92, 32), (0, 0, None)])
            self.assertEqual(self.sim.violations(since=mark, service="cursor"), [])
            m = self.sim.mark()
            u.sendto(good, (ADDR, 51050))
            u.sendto(good, (ADDR, 51050))          # no 16 ms between them
            self.assertEqual(self.sim.wait_event(since=m, event="violation")["check"], "pacing")
            time.sleep(0.02)
            m = self.sim.mark()
            u.sendto(good[:-5], (ADDR, 51050))
            self.assertEqual(self.sim.wait_event(since=m, event="violation")["check"], "datagram")


if __name__ == "__main__":
    unittest.main()
