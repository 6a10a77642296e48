"""The JSON control channel (TCP, port-table port "57395").

One JSON object per line, LF-terminated. The client writes each object in
the indented form with keys in ascending order and every line feed removed;
the simulator checks that form exactly. It answers the announce
("reportClientInfo"), heartbeats, cast requests and "exitFullscreen", and
sends scripted messages on cue. Lines are reassembled across reads.
"""

import asyncio
import json

from .hostile import flood_lines
from .service import TcpService
from .wire import canonical_json_line, payload_bytes

CLIENT_KEYS = {
    "reportClientInfo", "clientName", "clientType", "versionName", "versionCode", "heartbeat",
    "requestCast", "cancelCastRequest", "exitFullscreen", "cancelCast", "disconnect", "replyInfo",
    "replayInviteCast", "replyCastInvite",
}

HELLO_KEYS = ["clientName", "clientType", "reportClientInfo", "versionCode", "versionName"]


def check_line(raw):
    """(object or None, problems) for one received line without its LF."""
    problems = []
    if raw.endswith(b"\r"):
        problems.append("line ends with CR LF instead of LF")
        raw = raw[:-1]
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        return None, problems + ["line is not UTF-8"]
    try:
        obj = json.loads(text)
    except ValueError:
        return None, problems + ["line is not JSON: %r" % text[:120]]
    if not isinstance(obj, dict):
        return None, problems + ["line is not a JSON object"]
    expected = canonical_json_line(obj)
    if text != expected:
        problems.append("written form %r, expected %r" % (text[:200], expected[:200]))
    return obj, problems


def encode(obj):
    return (json.dumps(obj, ensure_ascii=False, separators=(",", ":")) + "\n").encode("utf-8")


class Messenger(TcpService):
    key = "json"

    def __init__(self, identity):
        super().__init__(identity)
        self.messages = 0
        self.hellos = 0
        self.heartbeats = 0
        self.heartbeat_answers = 0
        self.last_heartbeat = None

    async def serve(self, conn):
        conn.state.update(hellos=0, answered_hello=False, last_hb=None)
        buf = bytearray()
        while True:
            data = await conn.reader.read(65536)
            if not data:
                if buf:
                    self.violation("line", "connection ended inside a line", connection=conn.index,
                                   text=bytes(buf).decode("utf-8", "replace")[:200])
                return
            buf += data
            while True:
                i = buf.find(b"\n")
                if i < 0:
                    break
                raw = bytes(buf[:i])
                del buf[:i + 1]
                if raw:
                    self.on_line(conn, raw)
                else:
                    self.violation("line", "empty line", connection=conn.index)

    def send(self, conn, obj, automatic=True):
        if automatic and self.silent():
            self.emit("withheld", connection=conn.index, value=obj)
            return
        conn.write(encode(obj))
        self.emit("sent", connection=conn.index, value=obj)

    def on_line(self, conn, raw):
        obj, problems = check_line(raw)
        if obj is not None and not self.cfg["check_format"]:
            problems = [p for p in problems if not p.startswith("written form")]
        for p in problems:
            self.violation("format", p, connection=conn.index)
        if obj is None:
            return
        self.messages += 1
        self.emit("message", connection=conn.index, value=obj)
        unknown = sorted(set(obj) - CLIENT_KEYS)
        if unknown:
            self.violation("message", "unknown keys %s" % unknown, connection=conn.index)
        if "reportClientInfo" in obj:
            self.on_hello(conn, obj)
        if "heartbeat" in obj:
            self.on_heartbeat(conn, obj["heartbeat"])
        if "requestCast" in obj:
            self.on_cast_request(conn, obj["requestCast"])
        if "exitFullscreen" in obj and self.cfg["exit_fullscreen_reply"]:
            self.send(conn, {"replyExitFullscreen": "N"})

    def on_hello(self, conn, obj):
        self.hellos += 1
        conn.state["hellos"] += 1
        self.emit("hello", connection=conn.index, count=conn.state["hellos"], client_name=obj.get("clientName"))
        if sorted(obj) != HELLO_KEYS:
            self.violation("hello", "announce keys %s, expected %s" % (sorted(obj), HELLO_KEYS),
                           connection=conn.index)
        expect = {"reportClientInfo": "N", "clientType": 0, "versionName": "2.0.627", "versionCode": 421}
        for k, v in expect.items():
            if k in obj and (obj[k] != v or isinstance(obj[k], bool)):
                self.violation("hello", "%s is %r, expected %r" % (k, obj[k], v), connection=conn.index)
        if not self.cfg["hello_reply"]:
            return
        if self.cfg["hello_delay_ms"]:
            self.spawn(self._answer_hello_later(conn, self.cfg["hello_delay_ms"]))
        else:
            self._answer_hello(conn)

    def _answer_hello(self, conn):
        self.send(conn, {"replyClientInfo": "N"})
        if not conn.state["answered_hello"]:
            conn.state["answered_hello"] = True
            for msg in self.cfg["after_hello"]:
                self.send(conn, msg)

    async def _answer_hello_later(self, conn, delay_ms):
        await asyncio.sleep(delay_ms / 1000.0)
        if conn in self.connections:
            self._answer_hello(conn)
            await conn.drain()

    def on_heartbeat(self, conn, n):
        self.heartbeats += 1
        last = conn.state["last_hb"]
        if not isinstance(n, int) or isinstance(n, bool):
            self.violation("heartbeat", "sequence number %r is not an integer" % (n,), connection=conn.index)
        elif last is not None and n != last + 1:
            self.violation("heartbeat", "sequence number %d after %d" % (n, last), connection=conn.index)
        conn.state["last_hb"] = n if isinstance(n, int) else last
        self.last_heartbeat = n
        if not self.cfg["answer_heartbeat"]:
            return
        limit = self.cfg["heartbeat_answer_count"]
        if limit is not None and self.heartbeat_answers >= limit:
            return
        self.heartbeat_answers += 1
        self.send(conn, {"replyHeartbeat": n})

    def on_cast_request(self, conn, kind):
        if kind not in (7, 8, 9) or isinstance(kind, bool):
            self.violation("request", "requestCast %r, expected 7, 8 or 9" % (kind,), connection=conn.index)
        rule = dict(self.cfg["cast_request"])
        rule.update(self.cfg["cast_request_by_kind"].get(str(kind), {}))
        self.emit("cast_request", connection=conn.index, kind=kind, reply=rule.get("reply"))
        if rule.get("reply") is None:
            return
        self.spawn(self._answer_request(conn, rule["reply"], rule.get("delay_ms", 0)))

    async def _answer_request(self, conn, reply, delay_ms):
        if delay_ms:
            await asyncio.sleep(delay_ms / 1000.0)
        if conn in self.connections:
            self.send(conn, {"replyCastRequest": reply})
            await conn.drain()

    def push(self, args):
        """Sends to the open connections: {"message": obj}, {"messages": [obj, ...]} (one line each),
        or {"raw": payload} / {"segments": [payload, ...], "delay_ms": n} for edge cases."""
        conns = list(self.connections)
        if not conns:
            raise ValueError("no open JSON channel connection")
        if "flood" in args:
            # {"flood": {"message": obj, "count": n}} or {"flood": {"raw": payload, "count": n}}:
            # the same line n times, as fast as the client takes it.
            flood = args["flood"]
            line = payload_bytes(flood["raw"]) if "raw" in flood else encode(flood["message"])
            count = int(flood.get("count", 100000))
            for conn in conns:
                self.spawn(self._flood(conn, line, count))
            return {"connections": len(conns), "lines": count}
        if "message" in args or "messages" in args:
            msgs = args.get("messages") or [args["message"]]
            for conn in conns:
                for m in msgs:
                    self.send(conn, m, automatic=False)
            return {"connections": len(conns), "messages": len(msgs)}
        segments = [payload_bytes(s) for s in args.get("segments", [])] or [payload_bytes(args.get("raw"))]
        self.emit("sent_raw", segments=[s.decode("utf-8", "replace") for s in segments])
        self.spawn(self.write_segments(conns, segments, args.get("delay_ms", 0)))
        return {"connections": len(conns), "segments": len(segments)}

    async def _flood(self, conn, line, count):
        written = await flood_lines(conn, line, count)
        self.emit("flood_done", connection=conn.index, lines=written, bytes=written * len(line))

    def stats(self):
        s = super().stats()
        s.update(messages=self.messages, hellos=self.hellos, heartbeats=self.heartbeats,
                 heartbeat_answers=self.heartbeat_answers, last_heartbeat=self.last_heartbeat)
        return s
