#!/usr/bin/env python3
"""The simulator's connection channels: heartbeat, JSON control channel,
mirror state and remote input, driven the way the client drives them.

Opens sockets: run it through tests/support/netns-run (CTest does).
"""

import json
import os
import socket
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from simclient import SimProcess  # noqa: E402

ADDR = "127.0.0.2"


def qt_line(obj):
    """A line as the client writes it: Qt's indented JSON, keys sorted, line feeds removed, one LF."""
    members = ['    "%s": %s' % (k, json.dumps(obj[k], ensure_ascii=False)) for k in sorted(obj)]
    return ("{" + ",".join(members) + "}\n").encode("utf-8")


class Peer:
    def __init__(self, port):
        self.sock = socket.create_connection((ADDR, port), timeout=5)
        self.buf = b""

    def send(self, data):
        self.sock.sendall(data)

    def recv_until(self, predicate, timeout=2.0):
        deadline = time.monotonic() + timeout
        while not predicate(self.buf):
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                return False
            if not chunk:
                return False
            self.buf += chunk
        return True

    def lines(self, count, timeout=2.0):
        self.recv_until(lambda b: b.count(b"\n") >= count, timeout)
        out = []
        for _ in range(count):
            if b"\n" not in self.buf:
                break
            line, self.buf = self.buf.split(b"\n", 1)
            out.append(json.loads(line))
        return out

    def closed(self, timeout=1.0):
        self.sock.settimeout(timeout)
        try:
            while True:
                chunk = self.sock.recv(65536)
                if not chunk:
                    return True
                self.buf += chunk
        except (socket.timeout, ConnectionResetError):
            return False

    def close(self):
        self.sock.close()


def options(cseq, name="My PC", status=0, host=ADDR):
    return ("OPTIONS rtsp://%s RTSP/1.0\r\nCSeq: %d\r\nName: %s\r\nStatus: %d\r\nSystem: 1\r\n"
            "Content-Length: 0\r\n\r\n" % (host, cseq, name, status)).encode("utf-8")


def rtsp_reply(peer, timeout=1.5):
    """(status line, headers, body) of one reply, or None."""
    if not peer.recv_until(lambda b: b"\r\n\r\n" in b, timeout):
        return None
    head, rest = peer.buf.split(b"\r\n\r\n", 1)
    lines = head.decode().split("\r\n")
    headers = dict(l.split(": ", 1) for l in lines[1:])
    n = int(headers["Content-Length"])
    peer.buf = rest
    peer.recv_until(lambda b: len(b) >= n, timeout)
    body, peer.buf = peer.buf[:n], peer.buf[n:]
    return lines[0], headers, body


class ChannelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = SimProcess(scenario={"identities": [{"name": "r1", "address": ADDR, "receiver_name": "Room"}]})

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()

    def setUp(self):
        self.mark = self.sim.mark()

    def set(self, path, value):
        self.assertTrue(self.sim.command("set", path=path, value=value)["ok"])

    def peer(self, service):
        p = Peer(self.sim.port(service))
        self.addCleanup(p.close)
        return p

    # --- heartbeat ----------------------------------------------------------------

    def test_heartbeat_replies_and_commands(self):
        hb = self.peer("heartbeat")
        hb.send(options(0, "Büro-PC", 0))
        hb.recv_until(lambda b: b"\r\n\r\n" in b)
        self.assertEqual(hb.buf, b"RTSP/1.0 200 OK\r\nCSeq: 0\r\nContent-Length: 0\r\n\r\n")
        hb.buf = b""
        self.assertTrue(self.sim.command("push", service="heartbeat", command=768)["ok"])
        hb.send(options(1, "Büro-PC", 1))
        status, headers, body = rtsp_reply(hb)
        self.assertEqual((status, headers["CSeq"], json.loads(body)), ("RTSP/1.0 200 OK", "1", {"command": 768}))
        hb.send(options(2))
        self.assertEqual(rtsp_reply(hb)[2], b"")            # a pushed body goes out once
        reqs = self.sim.wait_count(3, since=self.mark, event="request", service="heartbeat")
        self.assertEqual([(r["cseq"], r["name"], r["status"]) for r in reqs],
                         [(0, "Büro-PC", "0"), (1, "Büro-PC", "1"), (2, "My PC", "0")])
        self.assertEqual(self.sim.violations(since=self.mark, service="heartbeat"), [])

    def test_heartbeat_checks_the_request(self):
        hb = self.peer("heartbeat")
        bad = [
            options(5),                                                         # CSeq must count from the last
            options(6).replace(b"System: 1\r\n", b""),
            options(7).replace(b"Status: 0", b"Status: 2"),
            options(8, host="10.0.0.1"),
            options(9).replace(b"RTSP/1.0\r\n", b"RTSP/1.0 \r\n"),
        ]
        hb.send(options(4))
        rtsp_reply(hb)
        for i, req in enumerate(bad):
            mark = self.sim.mark()
            hb.send(req)
            rtsp_reply(hb)
            if i == 0:
                self.assertEqual(self.sim.violations(since=mark, service="heartbeat"), [])
                hb.send(options(9))   # out of order
                rtsp_reply(hb)
            self.assertTrue(self.sim.violations(since=mark, service="heartbeat"), req)

    def test_heartbeat_modes(self):
        hb = self.peer("heartbeat")
        self.set("heartbeat.mode", "silent")
        hb.send(options(0))
        self.assertIsNone(rtsp_reply(hb, 0.5))
        self.set("heartbeat.mode", "late")
        self.set("heartbeat.late_ms", 400)
        sent = time.monotonic()
        hb.send(options(1))
        self.assertEqual(rtsp_reply(hb)[1]["CSeq"], "1")
        self.assertGreaterEqual(time.monotonic() - sent, 0.38)
        self.set("heartbeat.mode", "close")
        hb.send(options(2))
        self.assertTrue(hb.closed())
        self.set("heartbeat.mode", "normal")

    def test_stall_modes(self):
        # Mid-session: an open connection is no longer read, then read (and
        # answered) again.
        hb = self.peer("heartbeat")
        hb.send(options(0))
        self.assertIsNotNone(rtsp_reply(hb))
        self.assertTrue(self.sim.command("stall", mode="never_read", services=["heartbeat"])["ok"])
        hb.send(options(1))
        self.assertIsNone(rtsp_reply(hb, 0.5))
        self.assertTrue(self.sim.command("stall", mode="normal", services=["heartbeat"])["ok"])
        self.assertEqual(rtsp_reply(hb)[1]["CSeq"], "1")
        # Accepted and never read: the writer is stopped after a few kilobytes
        # of the receiver's and the kernel's buffers.
        self.assertTrue(self.sim.command("stall", mode="never_read", services=["heartbeat"])["ok"])
        held = socket.create_connection((ADDR, self.sim.port("heartbeat")), timeout=2)
        self.addCleanup(held.close)
        held.settimeout(0.5)
        with self.assertRaises(socket.timeout):
            while True:
                held.sendall(b"x" * 65536)
        self.sim.wait_event(since=self.mark, service="heartbeat", event="holding")
        # A full accept queue: the connection is neither made nor refused.
        self.assertTrue(self.sim.command("stall", mode="full_queue", services=["heartbeat"])["ok"])
        with self.assertRaises(socket.timeout):
            socket.create_connection((ADDR, self.sim.port("heartbeat")), timeout=0.5)
        self.assertTrue(self.sim.command("stall", mode="normal", services=["heartbeat"])["ok"])
        fresh = self.peer("heartbeat")
        fresh.send(options(0))
        self.assertIsNotNone(rtsp_reply(fresh))

    # --- JSON control channel ---------------------------------------------------------

    def hello(self):
        return {"clientName": "My PC", "clientType": 0, "reportClientInfo": "N", "versionCode": 421,
                "versionName": "2.0.627"}

    def test_json_conversation(self):
        ch = self.peer("json")
        ch.send(qt_line(self.hello()))
        self.assertEqual(ch.lines(3), [{"replyClientInfo": "N"}, {"castMode": 1}, {"mirrorMode": 1}])
        ch.send(qt_line({"heartbeat": 0}))
        self.assertEqual(ch.lines(1), [{"replyHeartbeat": 0}])
        # A line that arrives in two pieces is joined again.
        line = qt_line({"heartbeat": 1})
        ch.send(line[:7])
        time.sleep(0.05)
        ch.send(line[7:])
        self.assertEqual(ch.lines(1), [{"replyHeartbeat": 1}])
        sent = time.monotonic()
        ch.send(qt_line({"requestCast": 7}))
        self.assertEqual(ch.lines(1), [{"replyCastRequest": 1}])
        self.assertGreaterEqual(time.monotonic() - sent, 0.18)
        self.set("json.cast_request_by_kind", {"9": {"reply": 0, "delay_ms": 0}})
        ch.send(qt_line({"requestCast": 9}))
        self.assertEqual(ch.lines(1), [{"replyCastRequest": 0}])
        ch.send(qt_line({"exitFullscreen": "N"}) + qt_line({"replayInviteCast": 1, "replyCastInvite": 1}))
        self.assertEqual(ch.lines(1), [{"replyExitFullscreen": "N"}])
        # Pushes on cue, one line each, and raw bytes for edge cases.
        r = self.sim.command("push", service="json", messages=[{"inviteCast": "Room"}, {"rotation": 90}])
        self.assertTrue(r["ok"], r)
        self.assertEqual(ch.lines(2), [{"inviteCast": "Room"}, {"rotation": 90}])
        self.sim.command("push", service="json", segments=['{"castState"', ':2}\r\n'], delay_ms=100)
        self.assertTrue(ch.recv_until(lambda b: b == b'{"castState":2}\r\n'))
        ch.buf = b""
        msgs = [e["value"] for e in self.sim.events(since=self.mark, event="message")]
        self.assertEqual(msgs[0], self.hello())
        self.assertEqual(msgs[-1], {"replayInviteCast": 1, "replyCastInvite": 1})
        self.assertEqual(self.sim.violations(since=self.mark, service="json"), [])
        # Silence and dropping on cue.
        self.set("json.answer_heartbeat", False)
        ch.send(qt_line({"heartbeat": 2}))
        self.assertEqual(ch.lines(1, timeout=0.4), [])
        self.set("json.answer_heartbeat", True)
        self.assertEqual(self.sim.command("close", service="json")["closed"], 1)
        self.assertTrue(ch.closed())

    def test_json_written_form_is_checked(self):
        ch = self.peer("json")
        cases = [
            b'{"heartbeat":0}\n',                                  # compact
            b'{\n    "heartbeat": 0\n}\n',                          # line feeds kept
            b'{    "replyCastInvite": 1,    "replayInviteCast": 1}\n',   # keys unsorted
            b'{    "heartbeat": 0}\r\n',
            b'{    "heartbeat": "0"}\n' + qt_line({"heartbeat": 5}),    # wrong type, then a gap
            qt_line({"reportClientInfo": "N", "clientName": "x"}),       # announce without its other keys
            qt_line({"unknownKey": 1}),
        ]
        for data in cases:
            mark = self.sim.mark()
            ch.send(data)
            self.sim.wait_event(since=mark, event="violation", service="json", timeout=2)
        # Let the simulator read everything before the next test looks at its log.
        ch.close()
        self.sim.wait_event(since=self.mark, service="json", event="closed")

    def test_hello_is_answered_late_or_never(self):
        self.set("json.hello_delay_ms", 300)
        ch = self.peer("json")
        sent = time.monotonic()
        ch.send(qt_line(self.hello()))
        self.assertEqual(ch.lines(1), [{"replyClientInfo": "N"}])
        self.assertGreaterEqual(time.monotonic() - sent, 0.28)
        self.set("json.hello_delay_ms", 0)
        self.set("json.hello_reply", False)
        ch2 = self.peer("json")
        ch2.send(qt_line(self.hello()))
        self.assertEqual(ch2.lines(1, timeout=0.4), [])
        self.set("json.hello_reply", True)
        hellos = self.sim.events(since=self.mark, event="hello")
        self.assertEqual([h["count"] for h in hellos], [1, 1])

    # --- mirror state and remote input ---------------------------------------------

    def test_mirror_state(self):
        ms = self.peer("mirror_state")
        self.sim.wait_event(since=self.mark, service="mirror_state", event="connected")
        self.assertTrue(self.sim.command("push", service="mirror_state", text="cast STOP_MIRROR now")["ok"])
        self.assertTrue(ms.recv_until(lambda b: b == b"cast STOP_MIRROR now"))
        self.assertEqual(self.sim.violations(since=self.mark, service="mirror_state"), [])
        ms.send(b"x")
        v = self.sim.wait_event(since=self.mark, event="violation", service="mirror_state")
        self.assertEqual(v["check"], "silence")
        self.sim.command("push", service="mirror_state", segments=["STOP_", "MIRROR"], delay_ms=100, close=True)
        self.assertTrue(ms.closed(2))
        self.assertEqual(ms.buf, b"cast STOP_MIRROR nowSTOP_MIRROR")
        self.set("mirror_state.stop_after_ms", 100)
        ms2 = self.peer("mirror_state")
        self.assertTrue(ms2.recv_until(lambda b: b == b"STOP_MIRROR"))
        self.set("mirror_state.stop_after_ms", None)

    def test_remote_input(self):
        ri = self.peer("remote_input")
        self.sim.wait_event(since=self.mark, service="remote_input", event="connected")
        r = self.sim.command("push", service="remote_input", messages=[
            {"type": 5, "action": 1, "x": 960, "y": 540, "wheel": 0},
            {"type": 6, "action": 2, "x": 100, "y": 200, "wheel": 3},
            {"type": 2, "action": 0, "x": 1919, "y": 1079},
            {"type": 3, "char": "é"},
            {"type": 4, "down": 1, "keysym": 0xFF0D},
            {"type": 7, "down": 0, "key": 0x41},
            {"hex": "0900000000000000"},
            {"type": 3, "char": "\U0001F600"},
        ])
        self.assertTrue(r["ok"], r)
        self.assertTrue(ri.recv_until(lambda b: len(b) >= 72))
        msgs = [ri.buf[i:i + 8].hex() for i in range(0, 72, 8)]
        self.assertEqual(msgs, ["050103c0021c0000", "06026400c8000300", "0200077f04370000",
                                "03000000000000e9", "040100000000ff0d", "0700000000000041", "0900000000000000",
                                "030000000000d83d", "030000000000de00"])

    def test_remote_input_flood_is_one_write(self):
        ri = self.peer("remote_input")
        self.sim.wait_event(since=self.mark, service="remote_input", event="connected")
        r = self.sim.command("push", service="remote_input", flood={
            "messages": [{"type": 5, "action": 3, "x": 1, "y": 2}, {"type": 7, "down": 1, "key": 0x41}],
            "count": 3000})
        self.assertTrue(r["ok"], r)
        self.assertTrue(ri.recv_until(lambda b: len(b) >= 48000, timeout=5))
        self.assertEqual(ri.buf, bytes.fromhex("0503000100020000" "0701000000000041") * 3000)
        done = self.sim.wait_event(since=self.mark, service="remote_input", event="flood_done")
        self.assertEqual((done["messages"], done["bytes"]), (6000, 48000))

    # --- hostile modes of any TCP service -----------------------------------------

    def test_never_read_and_unaccepted(self):
        port = self.sim.port("command")
        try:
            self.set("command.mode", "never_read")
            self.assertTrue(self.sim.command("start_service", service="command")["ok"])
            with socket.create_connection((ADDR, port), timeout=5) as s:
                s.setblocking(False)
                sent = 0
                try:
                    for _ in range(10000):
                        sent += s.send(bytes(65536))
                except BlockingIOError:
                    pass
                # Only the system's buffers took what was sent.
                self.assertLess(sent, 10000 * 65536)
            self.set("command.mode", "unaccepted")
            self.assertTrue(self.sim.command("start_service", service="command")["ok"])
            with socket.socket() as s:
                s.settimeout(1.5)
                with self.assertRaises(socket.timeout):
                    s.connect((ADDR, port))
        finally:
            self.set("command.mode", "normal")
            self.assertTrue(self.sim.command("start_service", service="command")["ok"])


class ScriptTest(unittest.TestCase):
    def test_triggered_and_timed_steps(self):
        scenario = {"identities": [{
            "name": "r1", "address": ADDR, "receiver_name": "Room",
            "script": [
                {"on": {"service": "json", "event": "hello", "count": 1}, "delay_ms": 100,
                 "do": {"cmd": "push", "service": "json", "message": {"inviteCast": "Room"}}},
                {"at_ms": 200, "do": {"cmd": "set", "path": "discovery.silent", "value": True}},
            ]}]}
        with SimProcess(scenario=scenario) as sim:
            ch = Peer(sim.port("json"))
            hello = {"clientName": "PC", "clientType": 0, "reportClientInfo": "N", "versionCode": 421,
                     "versionName": "2.0.627"}
            ch.send(qt_line(hello))
            self.assertEqual(ch.lines(4), [{"replyClientInfo": "N"}, {"castMode": 1}, {"mirrorMode": 1},
                                           {"inviteCast": "Room"}])
            ch.send(qt_line(hello))       # a second announce does not invite again
            self.assertEqual(ch.lines(2, timeout=0.4), [{"replyClientInfo": "N"}])
            sim.wait_event(event="set", path="discovery.silent")
            self.assertEqual(sim.command("get", path="discovery.silent")["value"], True)
            ch.close()


if __name__ == "__main__":
    unittest.main()
