#!/usr/bin/env python3
"""The local control API driven by Python clients over loopback: every
command of the command table answered as the table says, the reply bytes,
lines joined across reads, bad lines, several clients at once, and a server
no one outside this computer can reach.

  test_api.py <api_host>

Opens sockets: run it through tests/support/netns-run (CTest does).
"""

import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HOST = None
PORT = None
PROCESS = None
WAIT = 10.0


class Client:
    """One connection: sends lines, reads reply lines."""

    def __init__(self, address="127.0.0.1"):
        self.sock = socket.create_connection((address, PORT), timeout=WAIT)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.pending = b""

    def close(self):
        self.sock.close()

    def send(self, data):
        if isinstance(data, (dict, list)):
            data = json.dumps(data).encode() + b"\n"
        self.sock.sendall(data)

    def raw_line(self, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no reply line within %.0f s" % timeout)
            self.sock.settimeout(left)
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("closed by the server")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line + b"\n"

    def line(self, timeout=WAIT):
        return json.loads(self.raw_line(timeout))

    def ask(self, data, timeout=WAIT):
        self.send(data)
        return self.line(timeout)

    def probe(self):
        """The next reply is the one to a probe: nothing else came before it."""
        reply = self.ask({"getClientName": 1})
        return "replyGetClientName" in reply, reply


# The command table: line sent -> the reply lines expected, in order, on one
# connection (reply objects keep their keys between replies of a kind, so
# the order of the rows matters). None: no reply at all.
TABLE = [
    ({"stopShareScreen": "N", "getShareScreenState": "N"},
     [{"replyStopShareScreen": "N", "result": 1},
      {"replyShareScreenState": "N", "sharing": False, "touchAble": True, "volume": 100}]),
    # The same two keys the other way round: still stop first, then state.
    ({"getShareScreenState": "N", "stopShareScreen": "N"},
     [{"replyStopShareScreen": "N", "result": 1}, {"replyShareScreenState": "N", "sharing": False}]),
    ({"startShareScreen": None, "IP": "127.0.0.9"}, None),
    ({"startShareScreen": 1}, [{"replyStartShareScreen": "N", "result": 0}]),
    ({"connectDevice": 1}, [{"replyConnectDevice": "N", "result": 0, "name": "", "IP": None}]),
    ({"connectDevice": 1, "IP": "abc"}, [{"replyConnectDevice": "N", "result": 0, "name": "", "IP": "0.0.0.0"}]),
    # A five-digit text is neither a code nor an address.
    ({"connectDevice": 1, "pincode": "12345"}, [{"result": 0, "IP": "0.0.0.0"}]),
    # A later result without an address drops "IP".
    ({"connectDevice": 1}, [{"replyConnectDevice": "N", "result": 0, "IP": None}]),
    ({"setShareScreenVolume": 1, "volume": 101}, [{"replyShareScreenVolume": "N", "result": 0}]),
    ({"setShareScreenVolume": 1, "volume": -1}, [{"result": 0}]),
    ({"setShareScreenVolume": 1}, [{"result": 0}]),
    ({"setShareScreenVolume": 1, "volume": 0}, [{"result": 1}]),
    ({"setShareScreenVolume": 1, "volume": 100}, [{"result": 1}]),
    ({"setShareScreenVolume": 1, "volume": 35}, [{"result": 1}]),
    # Only a number is a volume; none of these is stored.
    ({"setShareScreenVolume": 1, "volume": "abc"}, [{"result": 0}]),
    ({"setShareScreenVolume": 1, "volume": [50]}, [{"result": 0}]),
    ({"setShareScreenVolume": 1, "volume": True}, [{"result": 0}]),
    ({"setShareScreenVolume": 1, "volume": 1e300}, [{"result": 0}]),
    ({"setShareScreenVolume": 1, "volume": {"level": 50}}, [{"result": 0}]),
    ({"getShareScreenState": 1}, [{"volume": 35}]),
    ({"setShareScreenTouchable": 1}, [{"replySetShareScreenTouchable": "N", "result": 0}]),
    ({"getShareScreenState": 1}, [{"touchAble": True}]),
    ({"setShareScreenTouchable": 1, "touchAble": False}, [{"result": 1}]),
    ({"getShareScreenState": 1}, [{"touchAble": False}]),
    # "touchAble" of a start is kept even when the start goes no further.
    ({"startShareScreen": 1, "IP": "127.0.0.9", "touchAble": True, "extendScreen": True},
     [{"replyStartShareScreen": "N", "result": 4}]),
    ({"getShareScreenState": 1}, [{"touchAble": True, "sharing": False, "supportExtendScreen": False}]),
    ({"checkPassword": 1, "IP": "127.0.0.2"}, [{"replyCheckPassword": "N", "result": 0}]),
    ({"checkPassword": 1, "password": "x"}, [{"result": 0}]),
    ({"checkPassword": 1, "IP": "nowhere", "password": "x"}, [{"result": 0}]),
    ({"pauseShareScreen": 1}, [{"replyPauseShareScreen": "N", "result": -1}]),
    ({"resumeShareScreen": 1}, [{"replyResumeShareScreen": "N", "result": -1}]),
    ({"setClientName": 1, "name": ""}, [{"replySetClientName": "N", "result": 0}]),
    ({"setClientName": 1}, [{"result": 0}]),
    ({"setClientName": 1, "name": "Tester PC"}, [{"result": 1}]),
    ({"getClientName": 1}, [{"replyGetClientName": "N", "name": "Tester PC"}]),
    ({"controlServerRequestCast": 1, "type": 9}, [{"replyControlServerRequestCast": "N", "result": -1}]),
    ({"controlServerCancelFullScreen": 1}, [{"replyControlServerCancelFullScreen": "N", "result": -1}]),
    ({"startControlServer": 1, "IP": "nope"}, [{"replyStartControlServer": "N", "result": 4}]),
    ({"startControlServer": 1}, [{"replyStartControlServer": "N", "result": 4}]),
    ({"stopControlServer": 1}, [{"replyStopControlServer": "N", "result": 1}]),
    ({"disconnectDevice": 1}, [{"replyDisconnectDevice": "N", "result": 1}]),
    ({"getDeviceList": 1}, [{"replyGetDeviceList": "N", "length": 0, "data": []}]),
    # The preview commands answer nothing; a bad address opens nothing.
    ({"startDEDerivo": 1, "IP": "bad"}, None),
    ({"startDEDerivo": 1}, None),
    ({"setDEDerivoTitle": 1, "title": "Receiver"}, None),
    ({"setDEDerivoIcon": 1, "icon": ":/nothing.png"}, None),
    ({"stopDEDerivo": 1}, None),
    # Nothing listens there: the first attempt fails, result 0, no retry.
    ({"startShareScreen": 1, "IP": "127.0.0.9"}, [{"replyStartShareScreen": "N", "result": 0}]),
    ({"getShareScreenState": 1}, [{"sharing": False}]),
    # A line without any command key: nothing.
    ({"IP": "127.0.0.9", "volume": 3}, None),
]


def check_reply(test, expected, reply, row):
    for key, value in expected.items():
        if value is None:
            test.assertNotIn(key, reply, "row %s: %s" % (row, reply))
        else:
            test.assertEqual(reply.get(key), value, "row %s: key %s of %s" % (row, key, reply))


class Commands(unittest.TestCase):
    def test_table(self):
        client = Client()
        try:
            for row, (line, expected) in enumerate(TABLE):
                client.send(line)
                for want in expected or []:
                    check_reply(self, want, client.line(), row)
                if expected is None:
                    ok, reply = client.probe()
                    self.assertTrue(ok, "row %s answered: %s" % (row, reply))
        finally:
            client.close()

    def test_exact_bytes(self):
        client = Client()
        try:
            client.send({"stopShareScreen": 1})
            self.assertEqual(client.raw_line(), b'{    "replyStopShareScreen": "N",    "result": 1}\n')
            client.send({"connectDevice": 1, "IP": "xyz"})
            self.assertEqual(client.raw_line(),
                             b'{    "IP": "0.0.0.0",    "name": "",    "replyConnectDevice": "N",    "result": 0}\n')
        finally:
            client.close()


# What a flag ("touchAble", "extendScreen") takes: a JSON boolean, 0 or 1,
# or the texts "true", "false", "1" and "0" (letter case aside), with that
# meaning; None: anything else, refused.
FLAGS = [
    (True, True), (False, False), (1, True), (0, False), (1.0, True),
    ("true", True), ("false", False), ("1", True), ("0", False), ("True", True), ("FALSE", False),
    ("no", None), ("off", None), ("yes", None), ("", None), (" 1", None), ("2", None),
    (2, None), (-1, None), (0.5, None), ([], None), ([True], None), ({}, None), ({"on": True}, None),
]


class Flags(unittest.TestCase):
    def setUp(self):
        self.client = Client()

    def tearDown(self):
        self.client.close()

    def touch(self, value):
        self.assertEqual(self.client.ask({"setShareScreenTouchable": 1, "touchAble": value})["result"], 1)

    def touch_state(self):
        return self.client.ask({"getShareScreenState": 1})["touchAble"]

    # A refused value answers 0 and leaves the permission as it was, on or
    # off; an accepted one answers 1 and sets it.
    def test_touchable_values(self):
        for value, meaning in FLAGS:
            for before in (True, False):
                with self.subTest(value=value, before=before):
                    self.touch(before)
                    reply = self.client.ask({"setShareScreenTouchable": 1, "touchAble": value})
                    self.assertEqual(reply["result"], 0 if meaning is None else 1)
                    self.assertEqual(self.touch_state(), before if meaning is None else meaning)

    # A start with a flag that is no flag starts nothing and changes
    # nothing (result 0); with good flags it goes as far as the extended
    # screen, which this computer does not have (result 4).
    def test_start_flags(self):
        for value, meaning in FLAGS:
            for key, other in (("touchAble", ("extendScreen", True)), ("extendScreen", ("touchAble", True))):
                with self.subTest(key=key, value=value):
                    self.touch(False)
                    line = {"startShareScreen": 1, "IP": "127.0.0.9", key: value, other[0]: other[1]}
                    reply = self.client.ask(line)
                    if meaning is None:
                        self.assertEqual(reply["result"], 0)
                        self.assertFalse(self.touch_state())
                    elif key == "extendScreen" and not meaning:
                        # No extended screen asked for: the cast to nowhere
                        # fails at once (result 0), with input on.
                        self.assertEqual(reply["result"], 0)
                        self.assertTrue(self.touch_state())
                    else:
                        self.assertEqual(reply["result"], 4)
                        self.assertEqual(self.touch_state(), meaning if key == "touchAble" else True)
                    self.assertFalse(self.client.ask({"getShareScreenState": 1})["sharing"])


class Framing(unittest.TestCase):
    def setUp(self):
        self.client = Client()

    def tearDown(self):
        self.client.close()

    def test_two_objects_in_one_chunk(self):
        self.client.send(b'{"setShareScreenVolume":1,"volume":7}\n{"getShareScreenState":1}\n')
        self.assertEqual(self.client.line()["replyShareScreenVolume"], "N")
        self.assertEqual(self.client.line()["volume"], 7)

    def test_line_split_into_single_bytes(self):
        data = b'{"setClientName":1,"name":"Byte by byte"}\n'
        for i in range(len(data)):
            self.client.send(data[i:i + 1])
            # Paced so that the server's reads see single bytes.
            time.sleep(0.002)
        self.assertEqual(self.client.line()["result"], 1)
        self.assertEqual(self.client.ask({"getClientName": 1})["name"], "Byte by byte")

    def test_object_without_line_feed(self):
        self.client.send(b'{"getClientName":1}')
        self.assertIn("replyGetClientName", self.client.line())

    def test_bytes_after_a_zero_byte_are_ignored(self):
        self.client.send(b'{"getClientName":1}\n\x00{"stopShareScreen":1}\n')
        self.assertIn("replyGetClientName", self.client.line())
        ok, reply = self.client.probe()
        self.assertTrue(ok, reply)

    def test_lines_without_commands_leave_the_connection_usable(self):
        # A line that is not JSON closes the connection (test_api_peers.py);
        # JSON that names no command, and blank lines, are passed over.
        self.client.send(b"\xef\xbb\xbf \r\n{}\n")
        for line in [b'[1,2,3]\n', b'\r\n', b'\n\n', b'{"IP":"127.0.0.9"}\n']:
            self.client.send(line)
            ok, reply = self.client.probe()
            self.assertTrue(ok, "%r answered: %s" % (line, reply))

    def test_carriage_return_before_line_feed(self):
        self.client.send(b'{"getClientName":1}\r\n')
        self.assertIn("replyGetClientName", self.client.line())

    def test_over_long_line_closes_the_connection(self):
        self.client.send(b'{"setClientName":1,"name":"' + b"x" * 70000)
        self.client.sock.settimeout(WAIT)
        with self.assertRaises((ConnectionError, OSError)):
            while True:
                if not self.client.sock.recv(65536):
                    raise ConnectionError("closed")
        # Others are not affected.
        other = Client()
        try:
            ok, reply = other.probe()
            self.assertTrue(ok, reply)
        finally:
            other.close()


class Clients(unittest.TestCase):
    def test_each_client_gets_its_own_replies(self):
        a, b = Client(), Client()
        try:
            a.send({"setShareScreenVolume": 1, "volume": 101})
            b.send({"setClientName": 1, "name": "From B"})
            self.assertIn("replyShareScreenVolume", a.line())
            self.assertIn("replySetClientName", b.line())
            # Each one's next reply is its own probe's: nothing of the other's.
            for client in (a, b):
                ok, reply = client.probe()
                self.assertTrue(ok, reply)
            # One going does not take the other's replies with it.
            a.close()
            ok, reply = b.probe()
            self.assertTrue(ok, reply)
        finally:
            b.close()

    def test_many_clients_in_turn(self):
        for _ in range(12):
            client = Client()
            ok, reply = client.probe()
            client.close()
            self.assertTrue(ok, reply)


class Exposure(unittest.TestCase):
    def test_listens_on_loopback_only(self):
        with open("/proc/net/tcp") as table:
            rows = [line.split() for line in table.readlines()[1:]]
        listening = [row[1] for row in rows if row[3] == "0A" and int(row[1].split(":")[1], 16) == PORT]
        self.assertEqual(listening, ["0100007F:%04X" % PORT])
        with open("/proc/net/tcp6") as table:
            rows = [line.split() for line in table.readlines()[1:]]
        self.assertFalse([row for row in rows if row[3] == "0A" and int(row[1].split(":")[1], 16) == PORT])

    def test_other_addresses_are_refused(self):
        addresses = ["127.0.0.2"]
        # A non-loopback address of this namespace, when one can be added.
        if subprocess.call(["ip", "addr", "add", "10.77.0.1/32", "dev", "lo"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0:
            addresses.append("10.77.0.1")
        for address in addresses:
            with self.assertRaises(ConnectionRefusedError, msg=address):
                socket.create_connection((address, PORT), timeout=WAIT).close()


def main():
    global HOST
    HOST = sys.argv.pop(1)
    with tempfile.TemporaryDirectory(prefix="tavelo-api-") as home:
        sys.exit(run(home))


def run(home):
    global PORT, PROCESS
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"))
    PROCESS = subprocess.Popen([HOST], stdout=subprocess.PIPE, env=env)
    first = PROCESS.stdout.readline().decode()
    if not first.startswith("port "):
        PROCESS.kill()
        PROCESS.wait()
        return "the host did not start: %r" % first
    PORT = int(first.split()[1])
    result = unittest.main(exit=False, verbosity=2).result
    # "stopRunning" ends the program with exit code 0.
    client = Client()
    client.send({"stopRunning": 1})
    try:
        code = PROCESS.wait(timeout=WAIT * 3)
    except subprocess.TimeoutExpired:
        PROCESS.kill()
        PROCESS.wait()
        code = "hung"
    client.close()
    if code != 0:
        print("stopRunning: the host ended with %s" % code)
    return 0 if result.wasSuccessful() and code == 0 else 1


if __name__ == "__main__":
    main()
