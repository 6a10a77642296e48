#!/usr/bin/env python3
"""The local control API against peers that do not play by its rules: an
HTTP request (what a web page can send to 127.0.0.1 without asking anyone),
other protocols and broken lines, a peer that floods commands or does not
read its replies, and peers that connect and then say nothing.

  test_api_peers.py <api_host>

Opens sockets: run it through tests/support/netns-run (CTest does).
"""

import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

HOST = None
WAIT = 15.0
MAX_CONNECTIONS = 32
# What the host uses for its idle-time tests.
SHORT_IDLE_MS = 1000


class ApiProcess:
    """One api_host with a home of its own, removed when the host ends."""

    def __init__(self, *args, stderr=None):
        self.home = tempfile.TemporaryDirectory(prefix="tavelo-api-peers-")
        home = self.home.name
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"))
        self.process = subprocess.Popen([HOST] + list(args), stdout=subprocess.PIPE, stderr=stderr, env=env)
        first = self.process.stdout.readline().decode()
        if not first.startswith("port "):
            self.process.kill()
            self.process.wait()
            self.process.stdout.close()
            self.home.cleanup()
            raise RuntimeError("the host did not start: %r" % first)
        self.port = int(first.split()[1])

    def stop(self):
        """Ends the host with "stopRunning"; its exit status."""
        client = None
        try:
            client = Client(self.port)
            client.send({"stopRunning": 1})
            code = self.process.wait(timeout=WAIT * 2)
        except (OSError, subprocess.TimeoutExpired) as error:
            code = "hung" if isinstance(error, subprocess.TimeoutExpired) else "unreachable: %s" % error
            self.process.kill()
            self.process.wait()
        if client:
            client.close()
        self.process.stdout.close()
        self.home.cleanup()
        return code


class Client:
    def __init__(self, port, receive_buffer=None):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(WAIT)
        self.sock.connect(("127.0.0.1", port))
        self.pending = b""

    def close(self):
        self.sock.close()

    def send(self, data):
        if isinstance(data, dict):
            data = json.dumps(data).encode() + b"\n"
        self.sock.sendall(data)

    def line(self):
        while b"\n" not in self.pending:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("closed by the server")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return json.loads(line)

    def ask(self, data):
        self.send(data)
        return self.line()

    def rest_until_closed(self):
        """Everything the server sends until it closes the connection (a
        reset counts as closing); fails when it stays open."""
        data = self.pending
        try:
            while True:
                chunk = self.sock.recv(65536)
                if not chunk:
                    return data
                data += chunk
        except ConnectionResetError:
            return data
        except socket.timeout:
            raise AssertionError("the connection stayed open; received %r" % data[:200])


def client_name(port):
    client = Client(port)
    try:
        return client.ask({"getClientName": 1})["name"]
    finally:
        client.close()


class ForeignRequests(unittest.TestCase):
    """Whatever does not open with a JSON object is closed at once, and none
    of it is carried out, also a command line further down."""

    INJECTED = {"setClientName": 1, "name": "injected"}
    START = {"startShareScreen": 1, "IP": "127.0.0.9"}

    def setUp(self):
        client = Client(API.port)
        self.assertEqual(client.ask({"setClientName": 1, "name": "Own name"})["result"], 1)
        client.close()

    def body(self):
        return json.dumps(self.START).encode() + b"\n" + json.dumps(self.INJECTED).encode() + b"\n"

    def http_post(self):
        body = self.body()
        return (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                b"Content-Length: %d\r\n\r\n" % len(body)) + body

    def test_refused_at_once_and_not_obeyed(self):
        cases = [
            ("an HTTP POST from a web page", [self.http_post()]),
            ("the same, request line first", [self.http_post()[:16], self.http_post()[16:]]),
            ("a header line", [b"Origin: http://example.com\r\n" + self.body()]),
            ("JSON that is no object", [b'["getClientName"]\n' + self.body()]),
            ("a bare word", [b"hello\n" + self.body()]),
        ]
        for name, pieces in cases:
            with self.subTest(name):
                client = Client(API.port)
                try:
                    client.send(pieces[0])
                    for piece in pieces[1:]:
                        try:
                            client.send(piece)
                        except (BrokenPipeError, ConnectionResetError):
                            break
                    self.assertEqual(client.rest_until_closed(), b"")
                finally:
                    client.close()
                self.assertEqual(client_name(API.port), "Own name")

    def test_a_later_line_that_is_not_json_closes(self):
        # Text that Qt does not take for JSON (it reads no bare values),
        # and a request that comes later on a connection that spoke the API.
        for bad in [b"not json\n", b'"text"\n', b'{"getClientName":1\n', self.http_post()]:
            with self.subTest(bad[:20]):
                client = Client(API.port)
                try:
                    self.assertIn("replyGetClientName", client.ask({"getClientName": 1}))
                    client.send(bad + self.body())
                    self.assertEqual(client.rest_until_closed(), b"")
                finally:
                    client.close()
                self.assertEqual(client_name(API.port), "Own name")


class Floods(unittest.TestCase):
    def test_a_flood_is_carried_out_in_full(self):
        """A peer that sends far more than runs at once, and reads its
        replies, gets every one, in order."""
        count = 20000
        client = Client(API.port)
        try:
            lines = json.dumps({"getDeviceList": 1}).encode() + b"\n"
            lines = lines * (count - 1) + json.dumps({"getClientName": 1}).encode() + b"\n"
            sender = threading.Thread(target=client.send, args=(lines,))
            sender.start()
            replies = [client.line() for _ in range(count)]
            sender.join()
            self.assertEqual(sum("replyGetDeviceList" in r for r in replies), count - 1)
            self.assertIn("replyGetClientName", replies[-1])
        finally:
            client.close()

    def test_a_peer_that_does_not_read_is_cut_off(self):
        """Replies pile up only so far for a peer that never reads them."""
        client = Client(API.port, receive_buffer=4096)
        line = json.dumps({"getDeviceList": 1}).encode() + b"\n"
        batch = line * 2000
        sent = 0
        limit = 64 * 1024 * 1024
        try:
            with self.assertRaises((BrokenPipeError, ConnectionResetError)):
                while sent < limit:
                    client.send(batch)
                    sent += len(batch)
        finally:
            client.close()
        other = Client(API.port)
        try:
            self.assertIn("replyGetClientName", other.ask({"getClientName": 1}))
        finally:
            other.close()


class Slots(unittest.TestCase):
    def test_a_refused_peer_frees_its_slot_at_once(self):
        """With every slot taken, a peer the server closes leaves a slot
        that the next one gets, and the one over the limit is turned away."""
        clients = [Client(API.port) for _ in range(MAX_CONNECTIONS)]
        try:
            for client in clients:
                self.assertIn("replyGetClientName", client.ask({"getClientName": 1}))
            extra = Client(API.port)
            try:
                extra.send({"getClientName": 1})
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.assertEqual(extra.rest_until_closed(), b"")
            extra.close()

            clients[0].send(b"not json\n")
            self.assertEqual(clients[0].rest_until_closed(), b"")
            clients[0].close()
            clients[0] = Client(API.port)
            self.assertIn("replyGetClientName", clients[0].ask({"getClientName": 1}))
        finally:
            for client in clients:
                client.close()


class IdlePeers(unittest.TestCase):
    """Connections that send no complete line are closed after the idle
    time, so they cannot keep the API from everyone else."""

    def test_idle_connections_are_closed(self):
        api = ApiProcess("--idle-ms", str(SHORT_IDLE_MS))
        try:
            silent = [Client(api.port) for _ in range(MAX_CONNECTIONS - 1)]
            trickling = Client(api.port)
            trickling.send(b'{"getClie')  # a line that never ends
            for client in silent + [trickling]:
                self.assertEqual(client.rest_until_closed(), b"")
                client.close()
            fresh = [Client(api.port) for _ in range(MAX_CONNECTIONS)]
            for client in fresh:
                self.assertIn("replyGetClientName", client.ask({"getClientName": 1}))
                client.close()
        finally:
            self.assertEqual(api.stop(), 0)


class LogFlood(unittest.TestCase):
    """A web page can make a browser send requests to 127.0.0.1 as fast as
    it likes. Each is refused, and what they leave in the log stays small:
    the first ones in full, then a few lines and counts, in the log file
    (every level) as on the terminal (warnings and errors)."""

    CONNECTIONS = 1000
    REQUEST = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n"

    def test_a_flood_of_requests_leaves_a_few_lines(self):
        folder = tempfile.TemporaryDirectory(prefix="tavelo-api-log-")
        self.addCleanup(folder.cleanup)
        log_path = os.path.join(folder.name, "Tavelo.txt")
        terminal_path = os.path.join(folder.name, "terminal.txt")
        with open(terminal_path, "wb") as terminal:
            api = ApiProcess("--log", folder.name, stderr=terminal)
        try:
            client = Client(api.port)
            self.assertIn("replyGetClientName", client.ask({"getClientName": 1}))
            client.close()
            log_before = os.path.getsize(log_path)
            terminal_before = os.path.getsize(terminal_path)
            for _ in range(self.CONNECTIONS):
                page = Client(api.port)
                try:
                    page.send(self.REQUEST)
                except (BrokenPipeError, ConnectionResetError):
                    pass
                self.assertEqual(page.rest_until_closed(), b"")
                page.close()
            client = Client(api.port)
            self.assertIn("replyGetClientName", client.ask({"getClientName": 1}))
            client.close()
        finally:
            # Every line is out once the host has ended.
            self.assertEqual(api.stop(), 0)
        with open(log_path, "rb") as f:
            f.seek(log_before)
            logged = f.read()
        terminal = os.path.getsize(terminal_path) - terminal_before
        # Unbounded, each refused request wrote about a kilobyte to the
        # file and half of that to the terminal.
        self.assertLess(len(logged), 150 * 1024, logged[-2000:].decode(errors="replace"))
        self.assertLess(terminal, 30 * 1024)
        self.assertIn(b"does not open with a JSON object", logged)  # the first ones are kept
        self.assertIn(b"leaving them out", logged)
        self.assertIn(b"were left out", logged)


API = None


def main():
    global HOST, API
    HOST = sys.argv.pop(1)
    API = ApiProcess()
    result = unittest.main(exit=False, verbosity=2).result
    code = API.stop()
    if code != 0:
        print("stopRunning: the host ended with %s" % code)
    sys.exit(0 if result.wasSuccessful() and code == 0 else 1)


if __name__ == "__main__":
    main()
