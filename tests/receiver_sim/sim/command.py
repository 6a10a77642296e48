"""The receiver's command port (TCP 8121).

Requests are a command line and argument lines, each ending "\\r\\n", closed
by an empty line. Some messages come without the closing empty line (the
keep-alive "CHECKPASSWORD", "Openfile", several preview events) and the raw
19 bytes {"stopRunning":"N"} come without any line end, so a request whose
argument lines are in but whose closing line is not counts as complete when
the next message starts or when nothing more arrives for `idle_ms`.
Several requests may follow each other on one connection.
"""

import asyncio
import hashlib
import http.client
import json
import os
import re
import time
import urllib.parse

from .codes import check_secret
from .service import TcpService
from .wire import hexdump, payload_bytes

# Argument lines of each command the client sends.
ARG_COUNT = {
    "GETPASSWORDCONFIG": 1, "getServerInfo": 1, "getListenedPort ": 1, "CHECKPASSWORD": 1,
    "sayByebye": 2, "auth": 1, "Openfile": 1,
    "KEYEVENT": 1, "CONTENT": 2, "MIRRORTOUCHEVENT": 2, "SWICHEVENT": 1, "TOUCHLOGNPRESS": 1,
    "PEN_STYLE": 2, "PAINT_MSG": 1, "DRAW": 1, "CLEAR": 1, "DEDerivoStart": 1, "DEDerivoStop": 1,
}

# Whether each message ends with the empty line (None: both forms occur).
FRAMED = {
    "GETPASSWORDCONFIG": True, "getServerInfo": True, "getListenedPort ": True, "CHECKPASSWORD": None,
    "sayByebye": True, "auth": True, "Openfile": False,
    "KEYEVENT": None, "CONTENT": True, "MIRRORTOUCHEVENT": False, "SWICHEVENT": True,
    "TOUCHLOGNPRESS": False, "PEN_STYLE": True, "PAINT_MSG": True, "DRAW": True, "CLEAR": True,
    "DEDerivoStart": False, "DEDerivoStop": False,
}

PREVIEW_COMMANDS = {"KEYEVENT", "CONTENT", "MIRRORTOUCHEVENT", "SWICHEVENT", "TOUCHLOGNPRESS",
                    "PEN_STYLE", "PAINT_MSG", "DRAW", "CLEAR", "DEDerivoStart", "DEDerivoStop"}

STOP_MESSAGE = b'{"stopRunning":"N"}'


def _line(buf, pos):
    i = buf.find(b"\r\n", pos)
    if i < 0:
        return None
    return bytes(buf[pos:i]), i + 2


def parse_request(buf, idle):
    """One request from the start of `buf`: (request, bytes consumed), or None
    when more bytes are needed. With `idle` set (nothing more is coming for
    now) a non-empty buffer always yields a request."""
    if not buf:
        return None
    if buf[:1] == b"{":
        text = bytes(buf).decode("utf-8", errors="surrogateescape")
        try:
            obj, end = json.JSONDecoder().raw_decode(text)
        except ValueError:
            if not idle:
                return None
            return {"kind": "garbage", "raw": bytes(buf)}, len(buf)
        used = len(text[:end].encode("utf-8", errors="surrogateescape"))
        return {"kind": "json", "value": obj, "raw": bytes(buf[:used])}, used

    def incomplete():
        return {"kind": "incomplete", "raw": bytes(buf)}, len(buf)

    first = _line(buf, 0)
    if first is None:
        return incomplete() if idle else None
    cmd_raw, pos = first
    if cmd_raw == b"":
        return {"kind": "empty", "raw": b"\r\n"}, pos
    command = cmd_raw.decode("utf-8", errors="replace")
    raw_args = []
    count = ARG_COUNT.get(command)
    if count is not None:
        for _ in range(count):
            ln = _line(buf, pos)
            if ln is None:
                return incomplete() if idle else None
            raw_args.append(ln[0])
            pos = ln[1]
        rest = bytes(buf[pos:pos + 2])
        if rest == b"\r\n":
            framed, pos = True, pos + 2
        elif len(rest) == 2 or (len(rest) == 1 and rest != b"\r") or idle:
            framed = False
        else:
            return None
    else:
        while True:
            ln = _line(buf, pos)
            if ln is None:
                if not idle:
                    return None
                framed = False
                break
            pos = ln[1]
            if ln[0] == b"":
                framed = True
                break
            raw_args.append(ln[0])
    problems = []
    if any(b"\n" in part or b"\r" in part for part in [cmd_raw] + raw_args):
        problems.append("a line ends without CR LF")
    return {
        "kind": "text",
        "command": command,
        "known": count is not None,
        "args": [a.decode("utf-8", errors="replace") for a in raw_args],
        "framed": framed,
        "raw": bytes(buf[:pos]),
        "problems": problems,
    }, pos


_POINT = re.compile(r"\{(-?\d+),(-?\d+)\}")


def preview_fields(command, args):
    """The values of a preview event message and what is wrong with its arguments."""
    fields, problems = {}, []

    def need(ok, what):
        if not ok:
            problems.append(what)

    if command == "KEYEVENT":
        need(re.fullmatch(r"-?\d+", args[0]) is not None, "key code is not a number")
        if not problems:
            fields["code"] = int(args[0])
    elif command == "CONTENT":
        need(args[0] == "1", "first argument is not 1")
        m = re.fullmatch(r"(\d+) (.*)", args[1], re.S)
        need(m is not None, "second argument is not '<length> <text>'")
        if m:
            text = m.group(2)
            units = len(text.encode("utf-16-le")) // 2
            fields.update(length=int(m.group(1)), text=text)
            need(int(m.group(1)) == units, "length %s is not the %d UTF-16 units of the text"
                 % (m.group(1), units))
    elif command in ("MIRRORTOUCHEVENT", "TOUCHLOGNPRESS"):
        point = args[-1]
        if command == "MIRRORTOUCHEVENT":
            need(args[0] in ("0", "1", "2"), "action is not 0, 1 or 2")
            fields["action"] = args[0]
        m = _POINT.fullmatch(point)
        need(m is not None, "position is not {x,y}")
        if m:
            fields.update(x=int(m.group(1)), y=int(m.group(2)))
    elif command == "SWICHEVENT":
        need(args[0] == "1", "argument is not 1")
    elif command == "PEN_STYLE":
        need(all(re.fullmatch(r"-?\d+", a) for a in args), "colour and width are not numbers")
        if not problems:
            fields.update(colour=int(args[0]), width=int(args[1]))
    elif command == "PAINT_MSG":
        m = re.fullmatch(r"([012]) (-?\d+) (-?\d+)", args[0])
        need(m is not None, "argument is not '<action> <x> <y>'")
        if m:
            fields.update(action=m.group(1), x=int(m.group(2)), y=int(m.group(3)))
    elif command == "DRAW":
        need(args[0] in ("0", "1"), "argument is not 0 or 1")
    elif command == "CLEAR":
        need(args[0] == "true", "argument is not true")
    elif command in ("DEDerivoStart", "DEDerivoStop"):
        need(args[0] == "0", "argument is not 0")
    return fields, problems


_OPEN = re.compile(r"Open (/[^ ]*) ([^ ]*) ")
_AUTH = re.compile(r"test (\d+) Vexora ")


class CommandPort(TcpService):
    key = "command"

    def __init__(self, identity):
        super().__init__(identity)
        self.requests = 0
        self.fetched = 0
        self.last_auth_port = None
        self.last_file = None  # host, port and path of the file last announced

    async def serve(self, conn):
        buf = bytearray()
        # Where each read's bytes end in buf, and when they were read: a
        # request arrived with the read that brought its last byte.
        reads = []
        eof = False
        conn.state["keepalive_answers"] = 0
        while True:
            result = parse_request(buf, idle=eof)
            if result is None:
                if eof:
                    break
                # A slow reader takes a few bytes at a time with a pause after each read.
                pace = self.cfg.get("read_pace")
                size = pace["bytes"] if pace else 65536
                try:
                    if buf:
                        data = await asyncio.wait_for(conn.reader.read(size), self.cfg["idle_ms"] / 1000.0)
                    else:
                        data = await conn.reader.read(size)
                except asyncio.TimeoutError:
                    result = parse_request(buf, idle=True)
                else:
                    if data:
                        buf += data
                        reads.append([len(buf), time.monotonic()])
                        if pace:
                            await asyncio.sleep(pace["pause_ms"] / 1000.0)
                    else:
                        eof = True
                    continue
            request, used = result
            request["arrived"] = next((t for end, t in reads if end >= used), time.monotonic())
            del buf[:used]
            reads = [[end - used, t] for end, t in reads if end > used]
            self.requests += 1
            if await self.handle(conn, request) == "close":
                break

    async def handle(self, conn, req):
        kind = req["kind"]
        c = conn.index
        if kind == "json":
            return await self.handle_json(conn, req)
        if kind == "garbage":
            self.violation("request", "bytes that are neither a request nor JSON", connection=c,
                           hex=hexdump(req["raw"]))
            return None
        if kind == "incomplete":
            self.violation("request", "an incomplete request line", connection=c, hex=hexdump(req["raw"]))
            return None
        if kind == "empty":
            self.violation("request", "an empty line outside a request", connection=c)
            return None
        command, args, framed = req["command"], req["args"], req["framed"]
        for problem in req["problems"]:
            self.violation("line_end", problem, connection=c, command=command, hex=hexdump(req["raw"]))
        expected = FRAMED.get(command)
        if expected is not None and framed != expected:
            self.violation("framing", "%s %s the closing empty line" % (command.strip(), "lacks" if expected
                                                                          else "has"), connection=c)
        if not req["known"]:
            self.emit("unknown", command=command, args=args, framed=framed, connection=c)
            self.violation("request", "unknown command %r" % command, connection=c)
            return None
        if command == "CHECKPASSWORD" and not framed:
            return await self.keepalive(conn, args[0])
        if command in PREVIEW_COMMANDS:
            fields, problems = preview_fields(command, args)
            self.emit("preview", command=command, args=args, framed=framed, connection=c, peer=conn.peer_host,
                      raw=req["raw"].hex(), arrived=round(req["arrived"], 6), **fields)
            for p in problems:
                self.violation("preview", "%s: %s" % (command, p), connection=c, args=args)
            return None
        handler = {
            "GETPASSWORDCONFIG": self.password_config,
            "getServerInfo": self.server_info,
            "getListenedPort ": self.listened_port,
            "CHECKPASSWORD": self.check_password,
            "sayByebye": self.goodbye,
            "auth": self.auth,
            "Openfile": self.openfile,
        }[command]
        conn.state["raw"] = req["raw"]
        return await handler(conn, args, framed)

    # --- the connection layer's requests ---------------------------------------

    def _check_arg(self, conn, command, args, expected):
        if args[0] != expected:
            self.violation("request", "%s argument %r, expected %r" % (command.strip(), args[0], expected),
                           connection=conn.index)

    async def _reply(self, conn, data, delay_ms=0, split_ms=None):
        if self.silent():
            self.emit("withheld", connection=conn.index, text=data.decode("utf-8", errors="replace"))
            return
        if delay_ms:
            await asyncio.sleep(delay_ms / 1000.0)
        if split_ms is not None and len(data) > 1:
            half = len(data) // 2
            conn.write(data[:half])
            await conn.drain()
            await asyncio.sleep(split_ms / 1000.0)
            conn.write(data[half:])
        else:
            conn.write(data)
        await conn.drain()
        self.emit("reply", connection=conn.index, text=data.decode("utf-8", errors="replace"),
                  split=split_ms is not None)

    async def password_config(self, conn, args, framed):
        self._check_arg(conn, "GETPASSWORDCONFIG", args, "vexora")
        self.emit("request", command="GETPASSWORDCONFIG", args=args, framed=framed, connection=conn.index)
        pc = self.cfg["passwordconfig"]
        reply = pc["reply"]
        if reply is None:
            return None
        if reply == "auto":
            # The client only looks for the word "password", so the other answer must not hold it.
            reply = '{"mode":"password"}' if self.identity.cfg["password"] else '{"mode":"open"}'
        await self._reply(conn, reply.encode("utf-8"), pc["delay_ms"])
        return None

    async def server_info(self, conn, args, framed):
        self._check_arg(conn, "getServerInfo", args, "1")
        self.emit("request", command="getServerInfo", args=args, framed=framed, connection=conn.index)
        si = self.cfg["serverinfo"]
        variant = si["variant"]
        if si["raw"] is not None:
            data = payload_bytes(si["raw"])
        else:
            info = {"name": self.identity.cfg["receiver_name"], "feature": self.identity.feature_text()}
            if variant == "numeric_feature":
                info["feature"] = int(info["feature"], 16)
            elif variant == "missing_name":
                del info["name"]
            elif variant == "missing_feature":
                del info["feature"]
            elif variant == "empty":
                return None
            data = json.dumps(info, ensure_ascii=False).encode("utf-8")
            if variant == "invalid_json":
                data = data[:-3]
        split = si["split_ms"] if variant == "split" else None
        await self._reply(conn, data, si["delay_ms"], split)
        return None

    def port_reply(self):
        lp = self.cfg["listenedport"]
        ports = self.identity.port_table()
        changed = lp["has_changed"]
        if changed == "auto":
            changed = self.identity.ports_moved()
        values = {k: (str(v) if lp["as_strings"] else v) for k, v in ports.items()}
        return {"hasChanged": changed, "ports": values}

    async def listened_port(self, conn, args, framed):
        self._check_arg(conn, "getListenedPort", args, "1")
        self.emit("request", command="getListenedPort ", args=args, framed=framed, connection=conn.index)
        lp = self.cfg["listenedport"]
        if lp["raw"] is not None:
            data = payload_bytes(lp["raw"])
        else:
            data = json.dumps(self.port_reply()).encode("utf-8")
        await self._reply(conn, data, lp["delay_ms"])
        return None

    async def check_password(self, conn, args, framed):
        ident = self.identity
        accepted = check_secret(args[0], ident.address, ident.cfg["password"], ident.k6, ident.c8)
        self.emit("request", command="CHECKPASSWORD", args=args, framed=framed, connection=conn.index,
                  accepted=accepted)
        cp = self.cfg["checkpassword"]
        variant = cp["variant"]
        if cp["delay_ms"]:
            await asyncio.sleep(cp["delay_ms"] / 1000.0)
        if variant == "close":
            return "close"
        if variant == "silent":
            return None
        ok, bad = cp["success_text"].encode("utf-8"), cp["fail_text"].encode("utf-8")
        data = ok if accepted else bad
        if variant == "nul":
            # A reply read past its zero byte would look accepted.
            data = bad + b"\x00" + (ok if accepted else b"")
        await self._reply(conn, data, 0, cp["split_ms"] if variant == "split" else None)
        return None

    async def keepalive(self, conn, name):
        ka = self.cfg["keepalive"]
        conn.state["keepalives"] = conn.state.get("keepalives", 0) + 1
        self.emit("keepalive", name=name, connection=conn.index, count=conn.state["keepalives"])
        mode = ka["mode"]
        if mode == "close":
            return "close"
        if mode == "silent":
            return None
        limit = ka["answer_count"]
        if limit is not None and conn.state["keepalive_answers"] >= limit:
            return None
        conn.state["keepalive_answers"] += 1
        await self._reply(conn, ka["reply"].encode("utf-8"))
        return None

    async def goodbye(self, conn, args, framed):
        self.emit("goodbye", name=args[0], args=args, framed=framed, connection=conn.index)
        if args[1] != "2":
            self.violation("request", "sayByebye second argument %r, expected '2'" % args[1],
                           connection=conn.index)
        return None

    # --- play a file --------------------------------------------------------------

    async def auth(self, conn, args, framed):
        m = _AUTH.fullmatch(args[0])
        self.emit("auth", args=args, framed=framed, connection=conn.index,
                  port=int(m.group(1)) if m else None, raw=conn.state["raw"].hex())
        if not m:
            self.violation("auth", "argument %r is not 'test <port> Vexora '" % args[0], connection=conn.index)
            return None
        conn.state["file_port"] = int(m.group(1))
        conn.state["auth_time"] = time.monotonic()
        self.last_auth_port = int(m.group(1))
        return None

    async def openfile(self, conn, args, framed):
        m = _OPEN.fullmatch(args[0])
        fields = {}
        if m:
            token, mime = m.group(1), m.group(2)
            path = urllib.parse.unquote(token[1:], errors="replace")
            fields = {"path": path, "mime": mime, "url_path": token}
            if "auth_time" in conn.state:
                fields["since_auth_ms"] = round((time.monotonic() - conn.state["auth_time"]) * 1000)
        self.emit("openfile", args=args, framed=framed, connection=conn.index, raw=conn.state["raw"].hex(), **fields)
        if not m:
            self.violation("openfile", "argument %r is not 'Open /<path> <type> '" % args[0],
                           connection=conn.index)
            return None
        if urllib.parse.quote(fields["path"], safe="") != token[1:]:
            self.violation("openfile", "path %r is not percent-encoded with only the unreserved "
                           "characters left as they are" % token, connection=conn.index)
        port = conn.state.get("file_port", self.last_auth_port)
        if port is None:
            self.violation("openfile", "Openfile without a preceding auth", connection=conn.index)
            return None
        self.last_file = {"host": conn.peer_host, "port": port, "path": token}
        if self.cfg["fetch"]["enabled"]:
            self.spawn(self.fetch(dict(self.cfg["fetch"], host=self.cfg["fetch"]["host"] or conn.peer_host,
                                       port=port, path=self.cfg["fetch"]["path"] or token)))
        return None

    def fetch_now(self, args):
        """The control command "fetch": one request to the client's file server
        now, by default for the file last announced, with the "fetch" settings;
        `path`, `method`, `range`, `source`, `host` and `port` override them."""
        if self.last_file is None and ("port" not in args or "host" not in args):
            raise ValueError("no file announced yet: give host and port")
        request = dict(self.cfg["fetch"], host=None, path=None, port=None)
        request.update(self.last_file or {})
        request.update({k: v for k, v in args.items() if k in
                        ("path", "method", "range", "source", "host", "port", "timeout_ms")})
        self.spawn(self.fetch(request))
        return {"url": "http://%s:%d%s" % (request["host"], request["port"], request["path"])}

    async def fetch(self, fc):
        """Fetches fc["path"] (as it goes on the request line) from fc["host"]:fc["port"],
        from this identity's own address unless fc["source"] names another, with
        a "Range" header when fc["range"] is set."""
        host, port, path = fc["host"], fc["port"], fc["path"]
        source = fc.get("source") or self.identity.address
        if fc.get("delay_ms"):
            await asyncio.sleep(fc["delay_ms"] / 1000.0)
        url = "http://%s:%d%s" % (host, port, path)
        headers = {"Range": fc["range"]} if fc.get("range") else {}

        def get():
            c = http.client.HTTPConnection(host, port, timeout=fc["timeout_ms"] / 1000.0,
                                           source_address=(source, 0))
            try:
                c.request(fc["method"], path, headers=headers)
                r = c.getresponse()
                return (r.status, r.getheader("Content-Type"), r.getheader("Content-Length"),
                        r.getheader("Content-Range"), r.read())
            finally:
                c.close()

        try:
            status, ctype, clen, crange, body = await asyncio.to_thread(get)
        except (OSError, http.client.HTTPException) as e:
            self.emit("file_fetch_failed", url=url, method=fc["method"], source=source, error=str(e))
            return
        self.fetched += 1
        name = urllib.parse.unquote(path[1:], errors="replace")
        ext = os.path.splitext(name)[1][:16]
        saved = os.path.join(self.identity.out_dir, "%s-file-%d%s" % (self.identity.name, self.fetched, ext))
        with open(saved, "wb") as f:
            f.write(body)
        self.emit("file_fetched", url=url, method=fc["method"], source=source, range=fc.get("range"),
                  status=status, content_type=ctype, content_length=clen, content_range=crange,
                  length=len(body), sha256=hashlib.sha256(body).hexdigest(), saved=saved)

    # --- the local stop request -------------------------------------------------

    async def handle_json(self, conn, req):
        obj = req["value"]
        if isinstance(obj, dict) and "stopRunning" in obj:
            self.emit("stop_running", connection=conn.index, value=obj, bytes=len(req["raw"]))
            if req["raw"] != STOP_MESSAGE:
                self.violation("stop_running", "expected exactly the 19 bytes %s, got %s"
                               % (STOP_MESSAGE.decode(), hexdump(req["raw"])), connection=conn.index)
            if self.cfg["exit_on_stop"]:
                # A real program takes a while to shut down and free its ports.
                delay = self.cfg.get("exit_delay_ms", 0) / 1000.0
                asyncio.get_running_loop().call_later(delay, self.identity.request_exit, "stopRunning")
                return "close"
            return None
        self.emit("json", connection=conn.index, value=obj)
        self.violation("request", "unexpected JSON on the command port", connection=conn.index)
        return None

    def push(self, args):
        """Writes bytes to the open command connections: {"payload": ..., "segments": [...], "delay_ms": n}."""
        conns = list(self.connections)
        if not conns:
            raise ValueError("no open command connection")
        segments = [payload_bytes(s) for s in args.get("segments", [])] or [payload_bytes(args.get("payload"))]
        self.spawn(self.write_segments(conns, segments, args.get("delay_ms", 0)))
        return {"connections": len(conns)}

    def stats(self):
        s = super().stats()
        s.update(requests=self.requests, fetched=self.fetched)
        return s

