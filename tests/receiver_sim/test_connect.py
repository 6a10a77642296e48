#!/usr/bin/env python3
"""The simulator's discovery and command port, driven the way the client drives them.

Opens sockets: run it through tests/support/netns-run (CTest does).
"""

import fcntl
import hashlib
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from simclient import SCRIPT, SimProcess  # noqa: E402
from sim.discovery import PROBE, SCREENCAP_REQUEST  # noqa: E402


def probe_socket():
    """A socket bound like the client's discovery socket: port 48689 on every address, shared."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.bind(("0.0.0.0", 48689))
    return s


def replies(sock, wait, expect=None):
    """Datagrams from anyone but this computer's own 127.0.0.1 (where the probe itself comes back);
    once `expect` have come, only a short while longer for any extra ones."""
    found = []
    deadline = time.monotonic() + wait
    while True:
        if expect is not None and len(found) >= expect:
            deadline = min(deadline, time.monotonic() + 0.1)
            expect = None
        left = deadline - time.monotonic()
        if left <= 0:
            return found
        sock.settimeout(left)
        try:
            data, src = sock.recvfrom(4096)
        except socket.timeout:
            return found
        if src[0] != "127.0.0.1":
            found.append((data, src, time.monotonic()))


class Exchange:
    """One command-port connection: write a request, read what has arrived after a wait."""

    def __init__(self, address, port=8121):
        self.sock = socket.create_connection((address, port), timeout=5)

    def ask(self, request, wait=0.4):
        self.sock.sendall(request)
        return self.read(wait)

    def read(self, wait):
        """What arrives within `wait`, and what follows it within 50 ms."""
        self.sock.settimeout(wait)
        data = b""
        try:
            while True:
                chunk = self.sock.recv(4096)
                if not chunk:
                    break
                data += chunk
                self.sock.settimeout(0.05)
        except socket.timeout:
            pass
        return data

    def close(self):
        self.sock.close()


class DiscoveryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = SimProcess(scenario={"identities": [
            {"name": "a", "address": "127.0.0.2", "receiver_name": "Living Room 客厅"},
            {"name": "b", "address": "127.0.0.3", "receiver_name": "Office", "password": "X1",
             "discovery": {"fields": 5}},
        ]})
        cls.sock = probe_socket()

    @classmethod
    def tearDownClass(cls):
        cls.sock.close()
        cls.sim.close()

    def test_probe_is_answered_by_every_identity_from_its_own_address(self):
        mark = self.sim.mark()
        self.sock.sendto(PROBE, ("127.255.255.255", 48689))
        got = {src[0]: data for data, src, _ in replies(self.sock, 1.0, expect=2)}
        self.assertEqual(set(got), {"127.0.0.2", "127.0.0.3"})
        self.assertEqual(got["127.0.0.2"].decode("utf-8").split(":")[1], "Living Room 客厅")
        self.assertEqual(got["127.0.0.2"].decode().split(":")[5], "feature=100000")
        self.assertEqual(got["127.0.0.3"].decode().split(":"),
                         ["TaveloBox880Max", "Office", "127.0.0.3", "8121", "feature=100040"])
        self.assertEqual(len(self.sim.events(since=mark, event="probe")), 2)
        self.assertEqual(self.sim.violations(since=mark, service="discovery"), [])

    def test_a_malformed_probe_is_reported_and_not_answered(self):
        for bad in (PROBE[:49], PROBE[:20] + b"findTaveloBox" + PROBE[33:], PROBE[:13] + b"\x0e" + PROBE[14:]):
            mark = self.sim.mark()
            self.sock.sendto(bad, ("127.255.255.255", 48689))
            self.assertEqual(replies(self.sock, 0.3), [])
            v = self.sim.wait_event(since=mark, event="violation", service="discovery", identity="a")
            self.assertEqual(v["check"], "probe")

    def test_scripted_replies(self):
        def one_probe():
            self.sock.sendto(PROBE, ("127.255.255.255", 48689))
            return [(d, s, t) for d, s, t in replies(self.sock, 0.6, expect=2) if s[0] == "127.0.0.2"]

        self.sim.command("set", identity="a", path="discovery.variant", value="twice")
        self.assertEqual(len(one_probe()), 2)
        self.sim.command("set", identity="a", path="discovery.variant", value=None)
        self.sim.command("set", identity="a", path="discovery.silent", value=True)
        mark = self.sim.mark()
        self.assertEqual(one_probe(), [])
        self.sim.wait_event(since=mark, event="probe", identity="a")   # still counted
        self.sim.command("set", identity="a", path="discovery.silent", value=False)
        self.sim.command("set", identity="a", path="discovery.delay_ms", value=300)
        sent = time.monotonic()
        got = one_probe()
        self.assertEqual(len(got), 1)
        self.assertGreaterEqual(got[0][2] - sent, 0.28)
        self.sim.command("set", identity="a", path="discovery.delay_ms", value=0)
        self.sim.command("set", identity="a", path="receiver_name", value="Renamed")
        self.assertEqual(one_probe()[0][0].decode().split(":")[1], "Renamed")
        self.sim.command("set", identity="a", path="receiver_name", value="Living Room 客厅")

    def test_snapshot_requests_are_answered_with_a_split_jpeg(self):
        mark = self.sim.mark()
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("127.0.0.3", 48689))
            s.settimeout(5)
            s.send(SCREENCAP_REQUEST)
            datagrams = [s.recv(65536) for _ in range(3)]
        self.sim.wait_event(since=mark, event="screencap_request", identity="b", via="unicast")
        field = lambda d, offset: int.from_bytes(d[offset:offset + 4], "big")  # noqa: E731
        picture = b"".join(d[44:] for d in datagrams)
        self.assertEqual([(field(d, 0), field(d, 20), field(d, 24), field(d, 16)) for d in datagrams],
                         [(1, i, 2, len(picture)) for i in range(3)])
        self.assertEqual([field(d, 36) for d in datagrams], [len(d) - 44 for d in datagrams])
        self.assertTrue(picture.startswith(b"\xff\xd8") and picture.endswith(b"\xff\xd9"))


class CommandPortTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = SimProcess(scenario={"identities": [
            {"name": "pw", "address": "127.0.0.2", "receiver_name": "Secret", "password": "Ab12"},
            {"name": "moved", "address": "127.0.0.3", "receiver_name": "Moved",
             "ports": {"51040": 6040, "51030": 6030, "57395": 6095}},
        ]})

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()

    def setUp(self):
        self.mark = self.sim.mark()

    def tearDown(self):
        for name in ("pw", "moved"):
            self.sim.command("set", identity=name, path="command.checkpassword.variant", value=None)
            self.sim.command("set", identity=name, path="command.serverinfo.variant", value=None)

    def test_connect_exchanges(self):
        pw = Exchange("127.0.0.2")
        self.addCleanup(pw.close)
        self.assertIn(b"password", pw.ask(b"GETPASSWORDCONFIG\r\nvexora\r\n\r\n"))
        info = json.loads(pw.ask(b"getServerInfo\r\n1\r\n\r\n"))
        self.assertEqual(info, {"name": "Secret", "feature": "100040"})
        self.assertEqual(json.loads(pw.ask(b"getListenedPort \r\n1\r\n\r\n"))["hasChanged"], False)
        pw.close()
        moved = Exchange("127.0.0.3")
        self.addCleanup(moved.close)
        self.assertNotIn(b"password", moved.ask(b"GETPASSWORDCONFIG\r\nvexora\r\n\r\n"))
        info = json.loads(moved.ask(b"getServerInfo\r\n1\r\n\r\n"))
        self.assertEqual(int(info["feature"], 16) & (1 << 28), 1 << 28)
        ports = json.loads(moved.ask(b"getListenedPort \r\n1\r\n\r\n"))
        self.assertEqual(ports, {"hasChanged": True, "ports": {"51030": 6030, "51040": 6040, "51060": 51060,
                                                                 "52020": 52020, "52030": 52030, "57395": 6095}})
        moved.close()
        # The moved ports are really served, the defaults are not.
        socket.create_connection(("127.0.0.3", 6040), timeout=2).close()
        socket.create_connection(("127.0.0.3", 6095), timeout=2).close()
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.3", 51040), timeout=2)
        self.assertEqual(self.sim.violations(since=self.mark, service="command"), [])
        self.assertEqual(len(self.sim.events(since=self.mark, event="request")), 6)

    def test_password_pin_and_code(self):
        ident = self.sim.identities["pw"]
        other = self.sim.identities["moved"]
        cases = [
            ("Ab12", b"success", "password"),
            ("AB12", b"success", "password"),
            ("ab13", b"fail", None),
            (ident["pin"], b"success", "pin"),
            (other["pin"], b"fail", None),
            (ident["code8"], b"success", "code8"),
            (ident["code8"].lower(), b"success", "code8"),
            (other["code8"], b"fail", None),
        ]
        ex = Exchange("127.0.0.2")
        for secret, reply, accepted in cases:
            mark = self.sim.mark()
            self.assertEqual(ex.ask(b"CHECKPASSWORD\r\n" + secret.encode() + b"\r\n\r\n"), reply, secret)
            ev = self.sim.wait_event(since=mark, event="request", command="CHECKPASSWORD")
            self.assertEqual((ev["args"], ev["accepted"]), ([secret], accepted))
        ex.close()

    def test_reply_variants(self):
        ex = Exchange("127.0.0.2")
        self.addCleanup(ex.close)
        self.sim.command("set", identity="pw", path="command.checkpassword.variant", value="nul")
        self.assertEqual(ex.ask(b"CHECKPASSWORD\r\nAB12\r\n\r\n"), b"fail\x00success")
        self.sim.command("set", identity="pw", path="command.checkpassword.variant", value="split")
        ex.sock.sendall(b"CHECKPASSWORD\r\nAB12\r\n\r\n")
        self.assertEqual(ex.read(0.15), b"suc")        # the rest comes 300 ms later
        self.assertEqual(ex.read(0.4), b"cess")
        self.sim.command("set", identity="pw", path="command.serverinfo.variant", value="numeric_feature")
        self.assertEqual(json.loads(ex.ask(b"getServerInfo\r\n1\r\n\r\n"))["feature"], 0x100040)
        self.sim.command("set", identity="pw", path="command.serverinfo.variant", value="invalid_json")
        with self.assertRaises(ValueError):
            json.loads(ex.ask(b"getServerInfo\r\n1\r\n\r\n"))
        self.sim.command("set", identity="pw", path="command.serverinfo.variant", value="empty")
        self.assertEqual(ex.ask(b"getServerInfo\r\n1\r\n\r\n"), b"")
        self.sim.command("set", identity="pw", path="command.checkpassword.variant", value="close")
        self.assertEqual(ex.ask(b"CHECKPASSWORD\r\nAB12\r\n\r\n"), b"")
        self.assertEqual(ex.sock.recv(10), b"")          # closed instead of answering
        ex.close()
        self.assertEqual(self.sim.violations(since=self.mark, service="command"), [])

    def test_keepalive_and_unframed_messages(self):
        ex = Exchange("127.0.0.2")
        sent = time.monotonic()
        self.assertEqual(ex.ask(b"CHECKPASSWORD\r\nMy PC\r\n", wait=0.6), b"ok")
        ev = self.sim.wait_event(since=self.mark, event="keepalive")
        self.assertEqual((ev["name"], ev["count"]), ("My PC", 1))
        self.assertLess(time.monotonic() - sent, 1.0)
        # A keep-alive followed at once by another message is recognised without the idle wait.
        self.assertEqual(ex.ask(b"CHECKPASSWORD\r\nMy PC\r\nGETPASSWORDCONFIG\r\nvexora\r\n\r\n"),
                         b"ok" + b'{"mode":"password"}')
        self.sim.command("set", identity="pw", path="command.keepalive.answer_count", value=2)
        ex2 = Exchange("127.0.0.2")
        answers = [ex2.ask(b"CHECKPASSWORD\r\nMy PC\r\n") for _ in range(3)]
        self.assertEqual(answers, [b"ok", b"ok", b""])
        self.sim.command("set", identity="pw", path="command.keepalive.answer_count", value=None)
        ex.ask(b"sayByebye\r\nMy PC\r\n2\r\n\r\n", wait=0.1)
        ev = self.sim.wait_event(since=self.mark, event="goodbye")
        self.assertEqual(ev["name"], "My PC")
        ex.close()
        ex2.close()
        self.assertEqual(self.sim.violations(since=self.mark, service="command"), [])

    def test_preview_events(self):
        ex = Exchange("127.0.0.2")
        stream = (b"DEDerivoStart\r\n0\r\n"
                  b"MIRRORTOUCHEVENT\r\n0\r\n{640,360}\r\n"
                  b"MIRRORTOUCHEVENT\r\n1\r\n{640,360}\r\n"
                  b"SWICHEVENT\r\n1\r\n\r\nTOUCHLOGNPRESS\r\n{1,2}\r\n"
                  b"PEN_STYLE\r\n-65536\r\n3\r\n\r\n"
                  b"PAINT_MSG\r\n0 640 360\r\n\r\n"
                  b"KEYEVENT\r\n66\r\n\r\nKEYEVENT\r\n4\r\n"
                  + "CONTENT\r\n1\r\n1 é\r\n\r\n".encode("utf-8")
                  + b"DRAW\r\n1\r\n\r\nCLEAR\r\ntrue\r\n\r\nDEDerivoStop\r\n0\r\n")
        ex.ask(stream, wait=0.1)
        got = self.sim.wait_count(13, since=self.mark, event="preview")
        self.assertEqual([e["command"] for e in got],
                         ["DEDerivoStart", "MIRRORTOUCHEVENT", "MIRRORTOUCHEVENT", "SWICHEVENT", "TOUCHLOGNPRESS",
                          "PEN_STYLE", "PAINT_MSG", "KEYEVENT", "KEYEVENT", "CONTENT", "DRAW", "CLEAR",
                          "DEDerivoStop"])
        self.assertEqual((got[1]["action"], got[1]["x"], got[1]["y"]), ("0", 640, 360))
        self.assertEqual((got[7]["framed"], got[8]["framed"]), (True, False))
        self.assertEqual(got[9]["text"], "é")
        self.assertEqual(self.sim.violations(since=self.mark, service="command"), [])
        # The same touch closed by an empty line, and a wrong length, are reported.
        mark = self.sim.mark()
        ex.ask(b"MIRRORTOUCHEVENT\r\n2\r\n{1,1}\r\n\r\nCONTENT\r\n1\r\n2 x\r\n\r\n", wait=0.3)
        checks = sorted(v["check"] for v in self.sim.violations(since=mark, service="command"))
        self.assertEqual(checks, ["framing", "preview"])
        ex.close()


class FileServer(http.server.ThreadingHTTPServer):
    allow_reuse_address = True


class PlayFileTest(unittest.TestCase):
    def test_openfile_fetches_the_file_over_http(self):
        content = os.urandom(70000)
        path = "/home/user/Clips/clip 1.mp4"
        requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append((self.client_address[0], self.path, self.headers.get("Range")))
                if self.path != "/%2Fhome%2Fuser%2FClips%2Fclip%201.mp4":
                    self.send_error(404)
                    return
                body = content
                if self.headers.get("Range") == "bytes=10-19":
                    body = content[10:20]
                    self.send_response(206)
                    self.send_header("Content-Range", "bytes 10-19/%d" % len(content))
                else:
                    self.send_response(200)
                self.send_header("Content-Type", "video/mp4")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *a):
                pass

        server = FileServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        port = server.server_address[1]
        try:
            with SimProcess() as sim:
                ex = Exchange("127.0.0.2")
                ex.ask(b"auth\r\ntest %d Vexora \r\n\r\n" % port, wait=0.2)
                ex.ask(b"Openfile\r\nOpen /%2Fhome%2Fuser%2FClips%2Fclip%201.mp4 video/mp4 \r\n", wait=0.05)
                ev = sim.wait_event(event="file_fetched")
                opened = sim.wait_event(event="openfile")
                self.assertEqual((opened["path"], opened["mime"]), (path, "video/mp4"))
                self.assertGreaterEqual(opened["since_auth_ms"], 150)
                self.assertEqual((ev["status"], ev["length"]), (200, len(content)))
                self.assertEqual(ev["sha256"], hashlib.sha256(content).hexdigest())
                with open(ev["saved"], "rb") as f:
                    self.assertEqual(f.read(), content)
                # The fetch comes from the receiver's own address, like a real receiver's.
                self.assertEqual(requests, [("127.0.0.2", "/%2Fhome%2Fuser%2FClips%2Fclip%201.mp4", None)])
                # A fetch on command: a part of the file, and another path from another address.
                mark = sim.mark()
                self.assertTrue(sim.command("fetch", range="bytes=10-19")["ok"])
                ev = sim.wait_event(since=mark, event="file_fetched")
                self.assertEqual((ev["status"], ev["content_range"], ev["length"]),
                                 (206, "bytes 10-19/%d" % len(content), 10))
                self.assertEqual(ev["sha256"], hashlib.sha256(content[10:20]).hexdigest())
                mark = sim.mark()
                sim.command("fetch", path="/%2Fetc%2Fpasswd", source="127.0.0.3")
                ev = sim.wait_event(since=mark, event="file_fetched")
                self.assertEqual((ev["status"], ev["source"]), (404, "127.0.0.3"))
                self.assertEqual(requests[-1][:2], ("127.0.0.3", "/%2Fetc%2Fpasswd"))
                # A path that is not percent-encoded as the client must encode it is reported.
                mark = sim.mark()
                ex.ask(b"Openfile\r\nOpen /home/user/x.txt text/plain \r\n", wait=0.05)
                sim.wait_event(since=mark, event="violation", check="openfile")
                ex.close()
                self.assertEqual(sim.violations(since=0, check="framing"), [])
        finally:
            server.shutdown()
            server.server_close()


class OutputFolderTest(unittest.TestCase):
    def test_a_folder_of_its_own_goes_at_exit(self):
        """Without --out-dir the simulator makes a temporary folder, and removes it when it quits."""
        with tempfile.TemporaryDirectory() as tmp:
            proc = subprocess.Popen([sys.executable, SCRIPT, "--no-stdin", "--events", "-"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                    env=dict(os.environ, TMPDIR=tmp))
            try:
                ready = None
                for line in proc.stdout:
                    record = json.loads(line)
                    if record.get("event") == "ready":
                        ready = record
                        break
                self.assertIsNotNone(ready)
                out_dir = ready["out_dir"]
                self.assertEqual(os.path.dirname(out_dir), tmp)
                with open(os.path.join(out_dir, "r1-video-1.h264"), "wb") as f:
                    f.write(b"\0\0\0\1")
                host, port = ready["control"].split(":")
                with socket.create_connection((host, int(port)), timeout=5) as control:
                    control.sendall(b'{"cmd": "quit"}\n')
                    self.assertEqual(proc.wait(10), 0)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
                proc.stdout.close()
            self.assertEqual(os.listdir(tmp), [])


class LocalProgramTest(unittest.TestCase):
    def test_holds_ports_until_the_stop_message(self):
        marker_dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, marker_dir)
        marker = os.path.join(marker_dir, "com.vexora.server.pc.lock")
        with SimProcess(args=["--local-program", "--process-name", "VexoraServer", "--hold-lock", marker]) as sim:
            with open("/proc/%d/comm" % sim.ready["pid"]) as f:
                self.assertEqual(f.read().strip(), "VexoraServer")
            for port in (51040, 51030):
                socket.create_connection(("127.0.0.1", port), timeout=2).close()
            # The marker is held: another lock on it is refused.
            with open(marker, "rb") as f:
                with self.assertRaises(BlockingIOError):
                    fcntl.flock(f.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB)
            subprocess.run([sys.executable, SCRIPT, "send-stop", "--tcp", "--port", "8121"], check=True)
            ev = sim.wait_event(event="stop_running")
            self.assertEqual(ev["bytes"], 19)
            self.assertEqual(sim.proc.wait(5), 0)
            self.assertEqual(sim.violations(), [])
            for port in (51040, 51030, 8121):
                with self.assertRaises(ConnectionRefusedError):
                    socket.create_connection(("127.0.0.1", port), timeout=2)
            with open(marker, "rb") as f:
                fcntl.flock(f.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB)

    def test_send_stop_datagrams(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("127.0.0.1", 48700))
            s.settimeout(3)
            subprocess.run([sys.executable, SCRIPT, "send-stop", "--count", "2"], check=True)
            self.assertEqual([s.recv(100) for _ in range(2)], [b'{"stopRunning":"N"}'] * 2)


if __name__ == "__main__":
    unittest.main()
