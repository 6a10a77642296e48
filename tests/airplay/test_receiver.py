#!/usr/bin/env python3
"""The embedded mirror receiver on test ports, driven by Python clients the
way a receiver box drives it: the RTSP-style session (SETUP of video and
sound with binary property lists, the challenge answer checked with
openssl, TEARDOWN), the peer check, the stream server fed a real H.264
stream made by ffmpeg, and the receiver simulator's mirroring sender; and
by hostile ones: a client that never reads its replies, floods of requests,
property lists that expand, sound datagrams from strangers, a key file
protected by a passphrase.

  test_receiver.py <receiver_host> <make_eld>

Opens sockets: run it through tests/support/netns-run (CTest does).
"""

import base64
import configparser
import hashlib
import json
import os
import plistlib
import random
import select
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SIM = os.path.join(HERE, "..", "receiver_sim")
sys.path.insert(0, SIM)

from sim import h264, hostile  # noqa: E402
from simclient import SimProcess  # noqa: E402

HOST = MAKE_ELD = None
BOX = "127.0.0.2"       # the receiver box the preview was started for
STRANGER = "127.0.0.3"  # anyone else on the network
WAIT = 30.0


def run(cmd, data=None):
    return subprocess.run(cmd, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True).stdout


class Host:
    """receiver_host with a key made for the run; its consumer's events and
    its log (the program's log lines, on its standard error)."""

    def __init__(self, workdir, key="plain"):
        workdir = tempfile.mkdtemp(dir=workdir)
        self.key = os.path.join(workdir, "key.pem")
        if key == "encrypted":
            run(["openssl", "genrsa", "-traditional", "-aes128", "-passout", "pass:secret", "-out", self.key, "2048"])
        else:
            run(["openssl", "genrsa", "-traditional", "-out", self.key, "2048"])
        os.chmod(self.key, 0o600)
        self.settings = os.path.join(workdir, "settings.ini")
        with open(self.settings, "w") as f:
            f.write("[mirror_receiver]\nrsa_key_file=%s\n" % self.key)
        self.log_path = os.path.join(workdir, "host.log")
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen([HOST, "0", "0", self.settings, os.path.join(workdir, "data")],
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log, text=True)
        self.events = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.ready = self.wait(event="ready")
        self.rtsp, self.stream = self.ready["rtsp"], self.ready["stream"]
        if key == "encrypted":
            return
        assert self.ready["started"] and self.ready["control"], self.ready
        self.public = os.path.join(workdir, "public.pem")
        run(["openssl", "rsa", "-in", self.key, "-pubout", "-out", self.public])
        parser = configparser.ConfigParser()
        parser.read(self.settings)
        self.hw_address = bytes.fromhex(parser["mirror_receiver"]["hw_address"].replace(":", ""))
        self.command("allow " + BOX, "allowed")

    def log_size(self):
        return os.path.getsize(self.log_path)

    def log_lines(self, since=0):
        with open(self.log_path, "rb") as f:
            f.seek(since)
            return f.read().decode("utf-8", "replace").splitlines()

    def _read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.events.append(json.loads(line))
                self.cond.notify_all()

    def mark(self):
        with self.cond:
            return len(self.events)

    def wait(self, since=0, count=1, **pattern):
        deadline = time.monotonic() + WAIT
        with self.cond:
            while True:
                found = [e for e in self.events[since:] if all(e.get(k) == v for k, v in pattern.items())]
                if len(found) >= count:
                    return found[count - 1] if count == 1 else found
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no %d x %r; last events %r" % (count, pattern, self.events[-5:]))
                self.cond.wait(left)

    def seen(self, since=0, **pattern):
        with self.cond:
            return [e for e in self.events[since:] if all(e.get(k) == v for k, v in pattern.items())]

    def command(self, line, answer):
        mark = self.mark()
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.wait(since=mark, event=answer)

    def close(self):
        """Quits; the receiver ends every connection and thread and the
        program exits in good order (a hang or a crash fails here)."""
        self.proc.stdin.write("quit\n")
        self.proc.stdin.close()
        assert self.proc.wait(WAIT) == 0
        self.reader.join()
        self.proc.stdout.close()


def connect(port, source=BOX, rcvbuf=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(WAIT)
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def push_until_held(sock, data, limit=1 << 30):
    """Sends `data` again and again without reading anything until the
    receiver stops taking it (nothing goes out for a second); the bytes
    sent. A receiver that never holds back fails at `limit`."""
    sock.setblocking(False)
    view = memoryview(data)
    sent = pos = 0
    while sent < limit:
        if not select.select([], [sock], [], 1.0)[1]:
            return sent
        try:
            n = sock.send(view[pos:])
        except BlockingIOError:
            continue
        sent += n
        pos = (pos + n) % len(data)
    raise AssertionError("the receiver took %d bytes of requests without its replies being read" % sent)


def cut_off(sock, timeout=WAIT):
    """Whether the receiver ends the connection within `timeout`, seen
    without reading (a read would take the replies it waits to send)."""
    poller = select.poll()
    poller.register(sock, select.POLLRDHUP)
    return bool(poller.poll(timeout * 1000))


def request(method, cseq=0, headers=(), body=b"", uri="rtsp://127.0.0.1"):
    head = "%s %s RTSP/1.0\r\n" % (method, uri)
    if cseq is not None:
        head += "CSeq: %d\r\n" % cseq
    head += "".join("%s: %s\r\n" % h for h in headers)
    if body:
        head += "Content-Length: %d\r\n" % len(body)
    return head.encode() + b"\r\n" + body


def streams(kind, **extra):
    return plistlib.dumps({"streams": [dict(type=kind, **extra)]}, fmt=plistlib.FMT_BINARY)


class Replies:
    """Reads replies off a connection as the status line, headers in order and body."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = b""

    def _fill(self):
        data = self.sock.recv(65536)
        if not data:
            raise EOFError("connection closed")
        self.buf += data

    def next(self):
        while b"\r\n\r\n" not in self.buf:
            self._fill()
        head, self.buf = self.buf.split(b"\r\n\r\n", 1)
        lines = head.decode().split("\r\n")
        headers = [tuple(x.strip() for x in line.split(":", 1)) for line in lines[1:]]
        length = int(dict(headers).get("Content-Length", 0))
        while len(self.buf) < length:
            self._fill()
        body, self.buf = self.buf[:length], self.buf[length:]
        return lines[0], headers, body

    def closed(self):
        try:
            return self.sock.recv(1) == b"" and not self.buf
        except ConnectionResetError:
            return True


def video_packet(ptype, payload):
    return struct.pack("<IH", len(payload), ptype) + bytes(122) + payload


class ReceiverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="airplay-test-")
        cls.host = Host(cls.tmp.name)

    @classmethod
    def tearDownClass(cls):
        cls.host.close()
        cls.tmp.cleanup()

    def exchange(self, sock, data):
        sock.sendall(data)
        return Replies(sock).next()

    def test_setup_video_and_sound(self):
        mark = self.host.mark()
        with connect(self.host.rtsp) as s:
            replies = Replies(s)
            s.sendall(request("SETUP", 0, body=streams(110)))
            status, headers, body = replies.next()
            self.assertEqual(status, "RTSP/1.0 200 OK")
            self.assertEqual([h[0] for h in headers], ["CSeq", "Apple-Jack-Status", "Session", "Content-Length"])
            self.assertEqual(dict(headers)["CSeq"], "0")
            self.assertEqual(dict(headers)["Session"], "DEADBEEF")
            self.assertEqual(plistlib.loads(body), {"streams": [{"type": 110, "dataPort": self.host.stream}]})

            s.sendall(request("SETUP", 1, body=streams(96, controlPort=6001, audioFormat=16777216)))
            _, headers, body = replies.next()
            reply = plistlib.loads(body)["streams"][0]
            self.assertEqual(set(reply), {"type", "dataPort", "controlPort"})
            self.assertEqual(reply["type"], 96)
            init = self.host.wait(mark, event="sound_init")
            self.assertEqual((init["data_port"], init["control_port"]), (reply["dataPort"], reply["controlPort"]))
            self.assertEqual((init["codec"], init["bits"], init["channels"], init["rate"]), (2, 16, 2, 44100))

            # The announced ports are bound: the box's datagrams reach the
            # sound session. A stranger's, sent to the same ports first, do not.
            data, control = ("127.0.0.1", reply["dataPort"]), ("127.0.0.1", reply["controlPort"])
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as box, \
                    socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as stranger:
                box.bind((BOX, 0))
                stranger.bind((STRANGER, 0))
                stranger.sendto(bytes([0x80, 0x60, 0, 5]) + bytes(8) + b"forged", data)
                stranger.sendto(bytes([0x80, 0xD6, 0, 1]) + bytes([0x80, 0x60, 0, 6]) + bytes(8) + b"forged", control)
                box.sendto(bytes([0x80, 0x60, 0, 7]) + bytes(8) + b"frame", data)
                box.sendto(b"short", data)  # not even a header: dropped
                box.sendto(bytes([0x80, 0xD6, 0, 1]) + bytes([0x80, 0x60, 0, 8]) + bytes(8) + b"again", control)
            self.host.wait(mark, count=2, event="sound")
            sound = self.host.seen(mark, event="sound")
            self.assertEqual(sorted((e["sequence"], e["size"]) for e in sound), [(7, 17), (8, 17)])

            for cseq, (headers, body, event) in enumerate([
                    ([("RTP-Info", "seq=5;rtptime=0")], b"", ("sound_flush", "next", 5)),
                    ([("Content-Type", "text/parameters")], b"volume: -11.5\r\n", ("sound_volume", "db", -11.5)),
                    ([("Content-Type", "text/parameters")], b"volume: 30", ("sound_volume", "db", 0))], start=2):
                s.sendall(request("FLUSH" if cseq == 2 else "SET_PARAMETER", cseq, headers, body))
                self.assertEqual(replies.next()[0], "RTSP/1.0 200 OK")
                self.assertEqual(self.host.wait(mark, event=event[0], **{event[1]: event[2]})[event[1]], event[2])

            # This program's own casting session sends SET_PARAMETER without a
            # Content-Type; GET_PARAMETER always reads "Volume 1.000000".
            s.sendall(request("SET_PARAMETER", 5, [("AspectRatio", "16:9")]) + request("GET_PARAMETER", 6))
            self.assertEqual(replies.next()[0], "RTSP/1.0 200 OK")
            _, headers, body = replies.next()
            self.assertEqual(dict(headers)["Content-Type"], "text/parameters")
            self.assertEqual(body, b"Volume 1.000000")

            # TEARDOWN of the video stream: the connection and its sound session end.
            s.sendall(request("TEARDOWN", 7, body=streams(110)))
            _, headers, _ = replies.next()
            self.assertEqual(dict(headers)["Connection"], "close")
            self.assertTrue(replies.closed())
        self.host.wait(mark, event="sound_end")
        self.assertEqual(self.host.seen(mark, event="stopped"), [])

    def test_challenge_is_answered_with_the_key(self):
        challenge = bytes(range(16))
        with connect(self.host.rtsp) as s:
            status, headers, body = self.exchange(s, request("OPTIONS", 3, [
                ("Apple-Challenge", base64.b64encode(challenge).decode().rstrip("="))], uri="*"))
        names = [h[0] for h in headers]
        self.assertEqual(names, ["CSeq", "Apple-Jack-Status", "Apple-Response"])  # no "Public"
        answer = dict(headers)["Apple-Response"]
        self.assertNotIn("=", answer)
        signature = base64.b64decode(answer + "=" * (-len(answer) % 4))
        recovered = run(["openssl", "pkeyutl", "-verifyrecover", "-pubin", "-inkey", self.host.public,
                         "-pkeyopt", "rsa_padding_mode:none"], signature)
        data = challenge + bytes([127, 0, 0, 1]) + self.host.hw_address + bytes(6)
        self.assertEqual(recovered, b"\x00\x01" + b"\xff" * (256 - 3 - 32) + b"\x00" + data)
        self.assertEqual(self.host.hw_address[0] & 3, 2)

    def test_requests_in_one_read(self):
        with connect(self.host.rtsp) as s:
            replies = Replies(s)
            s.sendall(request("OPTIONS", 1) + request("RECORD", 2))
            first, second = replies.next(), replies.next()
            self.assertIn(("Public", "ANNOUNCE, SETUP, RECORD, PAUSE, FLUSH, TEARDOWN, OPTIONS, GET_PARAMETER, "
                                     "SET_PARAMETER"), first[1])
            self.assertEqual(dict(second[1])["Audio-Latency"], "3750")
            # A request without CSeq gets no reply, and the connection stays.
            s.sendall(request("OPTIONS", None) + request("POST", 3, body=b"\x01\x02", uri="/auth-setup"))
            status, headers, body = replies.next()
            self.assertEqual((dict(headers)["CSeq"], body), ("3", b"\x01\x02"))
            # Bytes after a request that ends the connection are dropped.
            s.sendall(request("TEARDOWN", 4) + request("OPTIONS", 5))
            self.assertEqual(dict(replies.next()[1])["CSeq"], "4")
            self.assertTrue(replies.closed())

    def test_parse_error_closes_the_connection(self):
        for bad in (b"setup * RTSP/1.0\r\nCSeq: 1\r\n\r\n",
                    b"SETUP * RTSP/1.0\r\nCSeq: 1\r\nContent-Length: 4194305\r\n\r\n"):
            with connect(self.host.rtsp) as s:
                s.sendall(bad)
                self.assertTrue(Replies(s).closed())

    # Property lists whose shared references expand to a million nodes are
    # refused before they are read: the SETUP gets no stream and the
    # TEARDOWN reports no stop, at once.
    def test_expanding_property_lists(self):
        mark = self.host.mark()
        with connect(self.host.rtsp) as s:
            replies = Replies(s)
            for cseq, kind in enumerate((110, 96)):
                s.sendall(request("SETUP", cseq, body=hostile.exploding_streams(kind, levels=20)))
                status, headers, body = replies.next()
                self.assertEqual((status, body), ("RTSP/1.0 200 OK", b""))
                self.assertEqual(dict(headers)["Session"], "DEADBEEF")
            s.sendall(request("TEARDOWN", 2, body=hostile.exploding_streams(119, levels=20)))
            self.assertEqual(dict(replies.next()[1])["Connection"], "close")
            self.assertTrue(replies.closed())
        with connect(self.host.rtsp) as s:
            self.assertEqual(self.exchange(s, request("OPTIONS", 0))[0], "RTSP/1.0 200 OK")
        self.assertEqual(self.host.seen(mark, event="stopped"), [])
        self.assertEqual(self.host.seen(mark, event="sound_init"), [])

    # What a peer makes the receiver log stays small: 4 MB bodies read a
    # kilobyte at a time are logged once each, and two thousand requests in
    # a row leave a few lines and a count, not thousands.
    def test_a_flood_leaves_a_few_log_lines(self):
        since = self.host.log_size()
        with connect(self.host.rtsp) as s:
            replies = Replies(s)
            body = bytes(4 << 20)
            for cseq in range(3):
                s.sendall(request("POST", cseq, body=body, uri="/auth-setup"))
                self.assertEqual(len(replies.next()[2]), len(body))
            s.sendall(b"".join(request("OPTIONS", cseq) for cseq in range(3, 2003)))
            for cseq in range(3, 2003):
                self.assertEqual(dict(replies.next()[1])["CSeq"], str(cseq))
        lines = self.host.log_lines(since)
        self.assertLess(len(lines), 200, "\n".join(lines[-20:]))
        self.assertTrue([line for line in lines if "(3)Heartbeat" in line])  # the first ones are kept
        self.assertTrue([line for line in lines if "leaving them out" in line and BOX in line])

    def test_teardown_of_type_119_reports_the_stop(self):
        mark = self.host.mark()
        with connect(self.host.rtsp) as s:
            _, headers, _ = self.exchange(s, request("TEARDOWN", 0, body=streams(119)))
            self.assertEqual(dict(headers)["Connection"], "close")
        self.host.wait(mark, event="stopped")

    # Only the preview's receiver box (and 127.0.0.1) may connect; a stranger
    # is closed at once and cannot end the session that runs. Among allowed
    # peers the newest connection replaces the one before.
    def test_peers(self):
        with connect(self.host.rtsp, BOX) as first:
            self.exchange(first, request("OPTIONS", 0))
            for port in (self.host.rtsp, self.host.stream):
                with connect(port, STRANGER) as stranger:
                    self.assertTrue(Replies(stranger).closed())
            self.assertEqual(self.exchange(first, request("OPTIONS", 1))[0], "RTSP/1.0 200 OK")
            with connect(self.host.rtsp, "127.0.0.1") as local:
                self.assertTrue(Replies(first).closed())
                self.assertEqual(self.exchange(local, request("OPTIONS", 2))[0], "RTSP/1.0 200 OK")

    # A real stream: ffmpeg's H.264 cut into configuration and pictures,
    # framed as a box frames it and sent in uneven pieces, arrives whole and
    # in order.
    def test_h264_stream(self):
        path = os.path.join(self.tmp.name, "testsrc.h264")
        run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "30",
             "-c:v", "libx264", "-g", "10", "-bsf:v", "h264_mp4toannexb", "-f", "h264", path])
        with open(path, "rb") as f:
            packets = h264.packets(f.read())
        frames = [p for k, p in packets if k == "frame"]
        self.assertEqual(len(frames), 30)
        wire = b"".join(video_packet(256 if k == "config" else 257, p) for k, p in packets)
        mark = self.host.mark()
        with connect(self.host.stream) as s:
            rng = random.Random(7)
            pos = 0
            while pos < len(wire):
                n = rng.choice([1, 5, 128, 700, 1500, 40000])
                s.sendall(wire[pos:pos + n])
                pos += n
            received = self.host.wait(mark, count=30, event="frame")
        self.assertEqual([e["sha256"] for e in received], [hashlib.sha256(p).hexdigest() for p in frames])
        configs = self.host.seen(mark, event="codec")
        self.assertEqual(configs[0]["sha256"], hashlib.sha256(packets[0][1]).hexdigest())

    # The simulator's mirroring sender against the receiver: it starts on the
    # preview's request, streams ffmpeg-made video and sound, and ends with
    # TEARDOWN 119.
    def test_simulator_mirroring_sender(self):
        video = os.path.join(self.tmp.name, "sender.h264")
        run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "20",
             "-c:v", "libx264", "-f", "h264", video])
        sound = os.path.join(self.tmp.name, "sender.eld")
        pcm = run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:duration=1", "-ac", "2",
                   "-ar", "44100", "-f", "f32le", "-"])
        run([MAKE_ELD, sound], pcm)
        mark = self.host.mark()
        scenario = {"identities": [{"address": BOX, "discovery": {"enabled": False}, "mirror_sender": {
            "rtsp_port": self.host.rtsp, "video_file": video, "audio_file": sound, "challenge": True}}]}
        with SimProcess(scenario=scenario, args=["--set", 'ports={"51040":0,"51030":0}']) as sim:
            # The preview asks the box to mirror over its command port.
            command = socket.create_connection((BOX, sim.port("command")), timeout=WAIT)
            command.sendall(b"DEDerivoStart\r\n0\r\n")
            self.host.wait(mark, event="codec")
            self.host.wait(mark, count=20, event="frame")
            self.host.wait(mark, count=20, event="sound")
            challenge = sim.wait_event(service="mirror_sender", event="challenge")
            self.assertTrue(challenge["response"])
            command.sendall(b"DEDerivoStop\r\n0\r\n")
            stopped = sim.wait_event(service="mirror_sender", event="stopped", timeout=WAIT)
            self.assertGreaterEqual(stopped["frames"], 20)
            self.assertEqual(sim.events(service="mirror_sender", event="error"), [])
            self.assertEqual(sim.wait_event(service="mirror_sender", event="teardown")["status"], 200)
            self.assertEqual(sim.violations(), [])
            command.close()
        self.host.wait(mark, event="stopped")
        self.host.wait(mark, event="sound_end")


class HostileTest(unittest.TestCase):
    """Each test runs a receiver of its own: they end it."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="airplay-hostile-")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    # A client that sends requests whose replies are large and never reads
    # them holds up nothing: the receiver stops reading it, closes it when
    # its replies stay unread, serves the next client at once, and quits at
    # once while such a client is connected.
    def test_a_client_that_never_reads(self):
        host = Host(self.tmp.name)
        echo = request("POST", 1, body=bytes(1 << 20), uri="/auth-setup")

        def hostile_client():
            s = connect(host.rtsp, rcvbuf=4096)
            push_until_held(s, echo)
            return s

        with hostile_client() as s:
            self.assertTrue(cut_off(s, timeout=60))  # its replies stayed unread

        with hostile_client() as s, connect(host.rtsp, "127.0.0.1") as other:
            other.sendall(request("OPTIONS", 0))
            self.assertEqual(Replies(other).next()[0], "RTSP/1.0 200 OK")
            self.assertTrue(cut_off(s))  # replaced by the new client

        with hostile_client() as s, connect(host.stream) as stream:
            stream.sendall(video_packet(257, bytes(1000))[:600])  # a packet half sent
            host.close()
            self.assertTrue(cut_off(s))
            self.assertTrue(cut_off(stream))

    # A key file protected by a passphrase is refused at once with a clear
    # line in the log; nobody is asked for the passphrase (standard input
    # stays the host's command channel), and the stream server runs.
    def test_key_with_a_passphrase(self):
        host = Host(self.tmp.name, key="encrypted")
        self.assertFalse(host.ready["control"])
        self.assertTrue(host.stream)
        self.assertTrue([line for line in host.log_lines() if line.startswith("ERROR")
                         and "passphrase" in line and host.key in line], host.log_lines())
        host.close()


if __name__ == "__main__":
    HOST, MAKE_ELD = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
