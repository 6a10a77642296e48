#!/usr/bin/env python3
"""Self-tests of the receiver simulator's checks and builders (no sockets)."""

import glob
import os
import plistlib
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from sim import audio, codes, command, config, cursor, discovery, h264, hostile, jpeg, messenger, rtsp, video  # noqa: E402
from sim.png import PngError, decode_png  # noqa: E402


def make_png(width, height, noise=False):
    rows = b""
    for y in range(height):
        row = bytes(((x * 7 + y * 13) * (31 if noise else 1)) & 0xFF for x in range(width * 4))
        rows += b"\x00" + row
    def chunk(t, body):
        return struct.pack(">I", len(body)) + t + body + struct.pack(">I", zlib.crc32(t + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 0 if noise else 9)) + chunk(b"IEND", b""))


def client_reads_reply(data):
    """What the client takes from a discovery reply: (name, feature) or None."""
    text = data.split(b"\x00", 1)[0].decode("utf-8", "replace")
    if "TaveloBox880Max" not in text:
        return None
    fields = text.split(":")
    if len(fields) >= 6:
        cap = fields[5]
    elif len(fields) == 5:
        cap = fields[4]
    else:
        return None
    parts = cap.split("=")
    return (fields[1], parts[1]) if len(parts) >= 2 else None


class Codes(unittest.TestCase):
    def test_pin_carries_the_last_two_octets(self):
        self.assertEqual(codes.pin_for("10.0.0.0"), "842150")
        self.assertEqual(codes.pin_for("192.168.1.2"), str(842150 - 258))
        self.assertIsNone(codes.pin_for("10.0.1.2", k6=100))   # K6 too small leaves no PIN
        self.assertEqual(codes.pin_for("10.0.1.2", k6=300), "000042")

    def test_code8_round_trips_for_every_spelling(self):
        for address in ("127.0.0.2", "192.168.1.23", "0.0.0.0", "255.255.255.255", "10.77.0.2"):
            for high in (0, 1, 17, 47):
                code = codes.code8_for(address, high=high)
                self.assertRegex(code, r"^[A-Z]{8}$")
                self.assertEqual(codes.code8_to_ip(code), address, (address, high))
        self.assertEqual(codes.code8_to_ip("AAAAAAAA"), codes.number_ip((-codes.DEFAULT_C8) % (1 << 32)))

    def test_check_secret(self):
        addr = "192.168.7.20"
        pin = codes.pin_for(addr)
        code = codes.code8_for(addr, high=5)
        cases = [
            ("ABC123", "abc123", "password"),   # compared in upper case
            ("abc123", "ABC123", "password"),
            ("ABC124", "ABC123", None),
            (pin, None, "pin"),
            (codes.pin_for("192.168.7.21"), None, None),   # another receiver's PIN
            (code, None, "code8"),
            (code.lower(), None, "code8"),
            (codes.code8_for("192.168.7.21"), None, None),
            ("", "", None),
            ("", None, None),
        ]
        for text, password, expected in cases:
            self.assertEqual(codes.check_secret(text, addr, password), expected, (text, password))
        self.assertEqual(codes.check_secret(codes.pin_for(addr, 900000), addr, None, k6=900000), "pin")

    def test_constants_from_the_client_settings(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "settings.ini")
            with open(path, "w") as f:
                f.write("[General]\nvirtual_audio_enable=1\n\n[codes]\nk6=123456\nc8=99\n")
            self.assertEqual(codes.read_constants(path), (123456, 99))
            self.assertEqual(codes.read_constants(os.path.join(d, "missing.ini")),
                             (codes.DEFAULT_K6, codes.DEFAULT_C8))


class CommandParser(unittest.TestCase):
    def test_requests(self):
        ka = b"CHECKPASSWORD\r\nmy pc\r\n"
        cases = [
            # bytes, idle, expected (command, args, framed, consumed) or None (wait for more)
            (b"GETPASSWORDCONFIG\r\nvexora\r\n\r\n", False, ("GETPASSWORDCONFIG", ["vexora"], True, 29)),
            (b"getListenedPort \r\n1\r\n\r\n", False, ("getListenedPort ", ["1"], True, 23)),
            (ka, False, None),                                   # the closing line may still come
            (ka, True, ("CHECKPASSWORD", ["my pc"], False, len(ka))),
            (ka + b"\r", False, None),
            (ka + ka, False, ("CHECKPASSWORD", ["my pc"], False, len(ka))),
            (b"getServerInfo\r\n1\r\n\r\nCHECKPASSWORD\r\n", False, ("getServerInfo", ["1"], True, 20)),
            (b"sayByebye\r\nPC\r\n2\r\n\r\n", False, ("sayByebye", ["PC", "2"], True, 20)),
            (b"Openfile\r\nOpen /a%2Fb text/plain \r\n", True,
             ("Openfile", ["Open /a%2Fb text/plain "], False, 35)),
            (b"SWICHEVENT\r\n1\r\n\r\nTOUCHLOGNPRESS\r\n{1,2}\r\n", False, ("SWICHEVENT", ["1"], True, 17)),
            (b"MIRRORTOUCHEVENT\r\n0\r\n{640,360}\r\nDEDerivoStop\r\n0\r\n", False,
             ("MIRRORTOUCHEVENT", ["0", "{640,360}"], False, 32)),
            (b"getServerInfo\r\n", False, None),
            (b"FOO\r\nbar\r\n\r\n", False, ("FOO", ["bar"], True, 12)),
        ]
        for data, idle, expected in cases:
            result = command.parse_request(bytearray(data), idle)
            if expected is None:
                self.assertIsNone(result, data)
                continue
            req, used = result
            self.assertEqual((req["command"], req["args"], req["framed"], used), expected, data)

    def test_raw_and_broken_input(self):
        req, used = command.parse_request(bytearray(b'{"stopRunning":"N"}'), False)
        self.assertEqual((req["kind"], req["value"], used), ("json", {"stopRunning": "N"}, 19))
        self.assertIsNone(command.parse_request(bytearray(b'{"stopRun'), False))
        self.assertEqual(command.parse_request(bytearray(b'{"stopRun'), True)[0]["kind"], "garbage")
        self.assertEqual(command.parse_request(bytearray(b"GETPASSW"), True)[0]["kind"], "incomplete")
        req, _ = command.parse_request(bytearray(b"GETPASSWORDCONFIG\nvexora\r\n\r\n"), True)
        self.assertTrue(req["kind"] == "incomplete" or req["problems"], req)
        req, _ = command.parse_request(bytearray(b"KEYEVENT\r\n66\n\r\n\r\n"), False)
        self.assertEqual(req["problems"], ["a line ends without CR LF"])

    def test_preview_fields(self):
        cases = [
            ("CONTENT", ["1", "1 é"], {"length": 1, "text": "é"}, 0),
            ("CONTENT", ["1", "2 😀"], {"length": 2}, 0),            # length counts UTF-16 units
            ("CONTENT", ["1", "2 é"], {}, 1),
            ("MIRRORTOUCHEVENT", ["2", "{-5,720}"], {"action": "2", "x": -5, "y": 720}, 0),
            ("MIRRORTOUCHEVENT", ["3", "{1, 2}"], {}, 2),
            ("PAINT_MSG", ["1 640 360"], {"action": "1", "x": 640, "y": 360}, 0),
            ("PEN_STYLE", ["-65536", "3"], {"colour": -65536, "width": 3}, 0),
            ("CLEAR", ["false"], {}, 1),
            ("DEDerivoStart", ["0"], {}, 0),
        ]
        for cmd, args, want, nproblems in cases:
            fields, problems = command.preview_fields(cmd, args)
            self.assertEqual(len(problems), nproblems, (cmd, args, problems))
            for k, v in want.items():
                self.assertEqual(fields[k], v, (cmd, args))


class Discovery(unittest.TestCase):
    def test_probe_is_checked_byte_for_byte(self):
        self.assertEqual(discovery.probe_problems(discovery.PROBE), [])
        for i in (0, 15, 20, 32, 49):
            bad = bytearray(discovery.PROBE)
            bad[i] ^= 1
            self.assertTrue(discovery.probe_problems(bytes(bad)), i)
        self.assertTrue(discovery.probe_problems(discovery.PROBE[:49]))
        self.assertTrue(discovery.probe_problems(discovery.PROBE + b"\x00"))
        self.assertEqual(discovery.PROBE[12:16], b"\x00\x00\x00\x0d")
        self.assertEqual(discovery.PROBE[20:33], b"FindTaveloBox")

    def test_snapshot_jpeg_decodes_to_its_colour(self):
        # ffmpeg reads the picture back; odd sizes cover the partial blocks at the edges.
        for (w, h), rgb in [((320, 180), (0, 128, 255)), ((17, 9), (200, 30, 60)), ((8, 8), (255, 255, 255))]:
            out = subprocess.run(["ffmpeg", "-v", "error", "-f", "jpeg_pipe", "-i", "-", "-f", "rawvideo",
                                  "-pix_fmt", "rgb24", "-"], input=jpeg.solid_jpeg(w, h, rgb),
                                 stdout=subprocess.PIPE, check=True).stdout
            self.assertEqual(len(out), w * h * 3, (w, h))
            for i in (0, len(out) // 2 // 3 * 3, len(out) - 3):
                self.assertTrue(all(abs(a - b) <= 2 for a, b in zip(out[i:i + 3], rgb)), (w, h, i, out[i:i + 3]))

    def test_snapshot_split_into_datagrams(self):
        picture = bytes(range(256)) * 4
        for parts, sizes in [(3, [342, 342, 340]), (1, [1024]), (5000, [1] * 1024)]:
            datagrams = discovery.screencap_datagrams(picture, parts, 7)
            self.assertEqual([len(d) - 44 for d in datagrams], sizes)
            self.assertEqual(b"".join(d[44:] for d in datagrams), picture)
            last = datagrams[-1]
            self.assertEqual(struct.unpack(">i", last[24:28])[0], len(sizes) - 1)
            self.assertEqual(struct.unpack(">i", last[20:24])[0], len(sizes) - 1)

    def test_replies_read_as_the_client_reads_them(self):
        base = config.IDENTITY_DEFAULTS["discovery"]
        cases = [
            ({}, ("Sim", "1F")),
            ({"fields": 5}, ("Sim", "1F")),
            ({"fields": 8}, ("Sim", "1F")),
            ({"fields": 4}, None),
            ({"variant": "no_equals"}, None),
            ({"variant": "double_equals"}, ("Sim", "1F")),
            ({"variant": "nul_inside"}, ("Sim", "1F")),
            ({"model": "TaveloBox770"}, None),
            ({"raw": "TaveloBox880Max:Room:x:y:k=2A"}, ("Room", "2A")),
        ]
        for override, expected in cases:
            cfg = dict(base, **override)
            data = discovery.build_reply(cfg, "Sim", "127.0.0.2", "1F")
            self.assertEqual(client_reads_reply(data), expected, override)
        data = discovery.build_reply(base, "Wohnzimmer 客厅", "127.0.0.2", "1F")
        self.assertEqual(client_reads_reply(data), ("Wohnzimmer 客厅", "1F"))


def video_header(length, ptype, tick):
    ms = tick % 1000
    frac = video.fraction_for_ms(ms)
    return struct.pack("<IHHII", length, ptype, 0, frac, tick // 1000) + bytes(112)


class Headers(unittest.TestCase):
    def test_video_header(self):
        fields, problems = video.check_header(video_header(100, 256, 1234))
        self.assertEqual(problems, [])
        self.assertEqual((fields["tick"], fields["seconds"]), (1234, 1))
        self.assertEqual(fields["fraction"], int(234000 * 4294967296.0 * 0.000001))
        good = video_header(100, 257, 4000000999)
        self.assertEqual(video.check_header(good)[1], [])
        def mutate(i, value):
            b = bytearray(good)
            b[i] = value
            return bytes(b)
        bad = [
            video_header(100, 258, 5),
            mutate(6, 1),
            mutate(7, 1),
            mutate(16, 1),
            mutate(127, 1),
            mutate(8, good[8] ^ 0x10),    # a fraction that is no whole millisecond
            good[:127],
        ]
        for header in bad:
            self.assertTrue(video.check_header(header)[1], header.hex())

    def test_audio_header(self):
        good = bytes([0x80, 0x60]) + (7).to_bytes(2, "big") + (123456).to_bytes(4, "big") + b"\x01\x00\x00\x00" + b"\xaa" * 200
        fields, problems = audio.check_header(good)
        self.assertEqual((fields["sequence"], fields["tick"], fields["length"], problems), (7, 123456, 200, []))
        for i, v in ((0, 0x81), (1, 0x61), (8, 0), (9, 1), (11, 1)):
            b = bytearray(good)
            b[i] = v
            self.assertTrue(audio.check_header(bytes(b))[1], i)
        self.assertTrue(audio.check_header(good[:12])[1])           # no frame
        self.assertTrue(audio.check_header(good[:11])[1])
        self.assertTrue(audio.check_header(good[:12] + bytes(2037))[1])

    def test_cursor_datagram(self):
        png = make_png(32, 32)
        good = struct.pack("<IIiiI", 0x2929, 1, -92, 92, len(png)) + bytes(12) + png
        fields, problems = cursor.check_datagram(good)
        self.assertEqual(problems, [])
        self.assertEqual((fields["x"], fields["y"], fields["width"], fields["height"]), (-92, 92, 32, 32))
        hidden = struct.pack("<IIiiI", 0x2929, 0, 0, 0, 0) + bytes(12)
        self.assertEqual(cursor.check_datagram(hidden)[1], [])
        big = make_png(40, 40, noise=True)
        self.assertGreater(len(big), 1350)
        broken_png = bytearray(png)
        broken_png[40] ^= 0xFF
        bad = [
            struct.pack("<IIiiI", 0x2928, 1, 0, 0, len(png)) + bytes(12) + png,
            struct.pack("<IIiiI", 0x2929, 2, 0, 0, len(png)) + bytes(12) + png,
            struct.pack("<IIiiI", 0x2929, 1, 0, 0, len(png) + 1) + bytes(12) + png,
            struct.pack("<IIiiI", 0x2929, 1, 0, 0, len(png)) + b"\x01" + bytes(11) + png,
            struct.pack("<IIiiI", 0x2929, 1, 0, 0, len(png)) + bytes(12) + bytes(broken_png),
            struct.pack("<IIiiI", 0x2929, 1, 0, 0, len(big)) + bytes(12) + big,
            good[:31],
        ]
        for d in bad:
            self.assertTrue(cursor.check_datagram(d)[1], d[:40].hex())

    def test_png_decoder(self):
        self.assertEqual(decode_png(make_png(16, 16))["width"], 16)
        for bad in (make_png(4, 4)[:-12], b"\x89PNG\r\n\x1a\x0a", make_png(4, 4) + b"x"):
            with self.assertRaises(PngError):
                decode_png(bad)


class JsonLines(unittest.TestCase):
    def test_written_form(self):
        cases = [
            (b'{    "heartbeat": 3}', []),
            (b'{    "clientName": "PC \xc3\xa9",    "clientType": 0,    "reportClientInfo": "N",'
             b'    "versionCode": 421,    "versionName": "2.0.627"}', []),
            (b'{    "cancelCast": true}', []),
            (b'{"heartbeat":3}', ["written form"]),
            (b'{    "replyCastInvite": 1,    "replayInviteCast": 1}', ["written form"]),   # unsorted
            (b'{    "heartbeat": 3}\r', ["CR LF"]),
            (b'{    "heartbeat": 3', ["not JSON"]),
            (b'[1, 2]', ["not a JSON object"]),
            (b'{    "a": "\\u00e9"}', ["written form"]),      # non-ASCII must stand as UTF-8
        ]
        for raw, expected in cases:
            obj, problems = messenger.check_line(raw)
            self.assertEqual(len(problems), len(expected), (raw, problems))
            for want, got in zip(expected, problems):
                self.assertIn(want, got, raw)


def plistutil_xml(binary):
    """The property list as libplist reads it, converted to XML by plistutil and parsed back."""
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.bin"), os.path.join(d, "out.plist")
        with open(src, "wb") as f:
            f.write(binary)
        subprocess.run(["plistutil", "-i", src, "-o", dst, "-f", "xml"], check=True)
        with open(dst, "rb") as f:
            xml = f.read()
    return xml, plistlib.loads(xml, fmt=plistlib.FMT_XML)


def video_stream(**changes):
    s = {"type": 110, "windowStream": True, "window8upVersion": True, "machine_name": b"PC",
         "machine_ip": b"127.0.0.1", "machine_mac_address": b"00:11:22:33:44:55", "showKeyboardMenu": True,
         "allkeyboard": True}
    for k, v in changes.items():
        if v is None:
            del s[k]
        else:
            s[k] = v
    return s


class PropertyLists(unittest.TestCase):
    def test_setup_body_checks(self):
        with_extend = video_stream()
        items = list(with_extend.items())
        with_extend = dict(items[:3] + [("extend_screen", True)] + items[3:])
        cases = [
            (video_stream(), 0),
            (with_extend, 0),
            (video_stream(extend_screen=True), 1),         # in the wrong place
            (video_stream(allkeyboard=None), 1),
            (video_stream(machine_ip="127.0.0.1"), 1),      # text instead of data
            (video_stream(windowStream=False), 1),
            (video_stream(type=96), 1),
        ]
        for stream, nproblems in cases:
            body = rtsp.encode_plist({"streams": [stream]})
            value, problems = rtsp.decode_plist(body)
            self.assertEqual(problems, [])
            stream, problems = rtsp.stream_problems(value)
            problems += rtsp.video_stream_problems(stream)
            self.assertEqual(len(problems), nproblems, problems)
        self.assertTrue(rtsp.decode_plist(b"<?xml")[1])
        self.assertTrue(rtsp.decode_plist(b"bplist00\x00\x01")[1])
        self.assertTrue(rtsp.stream_problems({"streams": [], "x": 1})[1])

    def test_replies_read_back_with_plistutil(self):
        video_reply = config.IDENTITY_DEFAULTS["rtsp"]["video_reply"]
        xml, value = plistutil_xml(rtsp.encode_plist(video_reply))
        self.assertEqual(value, video_reply)
        self.assertIn(b"<key>casting_win_width</key>", xml)
        self.assertIn(b"<string>1920</string>", xml)
        audio_reply = {"streams": [{"type": 96, "dataPort": 40000, "controlPort": 40001, "mousePort": 51050}]}
        xml, value = plistutil_xml(rtsp.encode_plist(audio_reply))
        self.assertEqual(value, audio_reply)
        self.assertIn(b"<integer>51050</integer>", xml)
        self.assertEqual(rtsp.encode_plist(None), b"")


class Hostile(unittest.TestCase):
    def test_exploding_list_is_small_and_doubles(self):
        # A shallow one decodes to the tree a reader builds; the real one is
        # a few hundred bytes for 2**24 leaves.
        value = plistlib.loads(hostile.exploding_plist(3), fmt=plistlib.FMT_BINARY)
        self.assertEqual(sorted(value), ["Framerate", "casting_win_height", "casting_win_width", "feature"])
        leaves = value["casting_win_width"]
        for _ in range(3):
            self.assertEqual(len(leaves), 2)
            self.assertIs(leaves[0], leaves[1])  # the same object named twice
            leaves = leaves[0]
        self.assertLess(len(hostile.exploding_plist(24)), 300)
        self.assertEqual(rtsp.encode_plist("exploding"), hostile.exploding_plist())
        # The same inside a stream description of a box's SETUP or TEARDOWN.
        value = plistlib.loads(hostile.exploding_streams(119, 3), fmt=plistlib.FMT_BINARY)
        self.assertEqual(value["streams"][0]["type"], 119)
        self.assertIs(value["streams"][0]["pad"][0], value["streams"][0]["pad"][1])
        self.assertLess(len(hostile.exploding_streams(110)), 300)

    def test_png_bomb_is_small_and_valid(self):
        bomb = hostile.png_bomb(16000, 16000)
        self.assertLess(len(bomb), 40000)
        self.assertEqual(decode_png(hostile.png_bomb(100, 50)),
                         {"width": 100, "height": 50, "colour_type": 0, "bit_depth": 1})

    def test_endless_heads(self):
        self.assertEqual(hostile.endless_head("length", 4),
                         b"RTSP/1.0 200 OK\r\nCSeq: 4\r\nContent-Length: 999999999\r\n\r\n")
        self.assertEqual(hostile.endless_head("first_line", 4), b"RTSP/1.0 ")
        self.assertTrue(hostile.endless_head("header", 9).endswith(b"X-Pad: "))


class MirrorSenderStream(unittest.TestCase):
    # The H.264 cutter of the mirroring sender: one frame per picture, SEI
    # and delimiters opening the next picture, a configuration only when it
    # changes, slices of one picture kept together.
    def test_packets(self):
        sc = b"\x00\x00\x00\x01"
        sps, pps = sc + b"\x67\x64\x00", sc + b"\x68\xee"
        idr = sc + b"\x65\x88\x84"
        second_slice = b"\x00\x00\x01\x65\x40\x11"   # first_mb_in_slice != 0
        sei, p1, p2 = sc + b"\x06\x05", sc + b"\x41\x9a", sc + b"\x41\x9b"
        stream = sps + pps + sei + idr + second_slice + p1 + sc + b"\x09\x10" + p2 + sps + pps + idr
        self.assertEqual(h264.packets(stream), [
            ("config", sps + pps), ("frame", sei + idr + second_slice), ("frame", p1),
            ("frame", sc + b"\x09\x10" + p2), ("frame", idr)])
        other = sc + b"\x67\x4d\x00"
        self.assertEqual([k for k, _ in h264.packets(stream + other + pps + idr)],
                         ["config", "frame", "frame", "frame", "frame", "config", "frame"])


class Scenarios(unittest.TestCase):
    def test_shipped_scenarios_are_valid(self):
        files = glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios", "*.json"))
        self.assertGreaterEqual(len(files), 7)
        import json
        for path in files:
            with open(path) as f:
                config.top_config(json.load(f))

    def test_typos_are_refused(self):
        bad = [
            {"identities": [{"jsn": {}}]},
            {"identities": [{"json": {"answer_heartbeats": False}}]},
            {"identities": [{"ports": {"51041": 1}}]},
            {"identities": [{"name": "a"}, {"name": "a"}]},
            {"control_port": 1},
        ]
        for scenario in bad:
            with self.assertRaises(config.ConfigError, msg=scenario):
                config.top_config(scenario)
        ident = config.identity_config({})
        config.set_path(ident, "rtsp.video_reply.Framerate", "25")
        config.set_path(ident, "json.answer_heartbeat", False)
        with self.assertRaises(config.ConfigError):
            config.set_path(ident, "json.answer_heartbeats", False)


if __name__ == "__main__":
    unittest.main()
