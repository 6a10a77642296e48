"""The casting control session (TCP, port-table port "51040").

SETUP (video, then audio) with binary property-list bodies and replies,
OPTIONS once a second (the reply may carry a JSON body with a new size and
frame rate), SET_PARAMETER with "AspectRatio", TEARDOWN with the video
property list. Every request carries CSeq (0 for the first of a session, then
counting up) and "User-Agent: Vexora (Vexora 1.0)". Replies are
"RTSP/1.0 200 OK\\r\\nCSeq: n\\r\\nContent-Length: L\\r\\n\\r\\n<body>" in one write.
"""

import asyncio
import collections
import plistlib

from .events import plist_to_jsonable, plist_type
from .hostile import endless_head, exploding_plist, send_endless
from .rtspmsg import RequestError, check_first_line, check_headers, read_request, reply_bytes
from .service import TcpService
from .wire import body_bytes

USER_AGENT = "Vexora (Vexora 1.0)"
VIDEO_TYPE, AUDIO_TYPE = 110, 96
AUDIO_FORMAT = 0x1000000


def decode_plist(body):
    """(value, problems) of a request body that must be a binary property list."""
    if not body.startswith(b"bplist00"):
        return None, ["body is not a binary property list (starts %r)" % body[:8]]
    try:
        return plistlib.loads(body, fmt=plistlib.FMT_BINARY), []
    except Exception as e:  # plistlib raises several kinds on broken input
        return None, ["binary property list does not decode: %s" % e]


def stream_problems(value):
    """(stream dictionary or None, problems) of a SETUP/TEARDOWN body: {"streams": [ {...} ]}."""
    if not isinstance(value, dict) or list(value) != ["streams"]:
        return None, ["top level is not a dictionary holding only \"streams\""]
    streams = value["streams"]
    if not isinstance(streams, list) or len(streams) != 1 or not isinstance(streams[0], dict):
        return None, ["\"streams\" is not an array of one dictionary"]
    return streams[0], []


def video_stream_problems(s):
    keys = list(s)
    expected = ["type", "windowStream"]
    expected += [k for k in ("window8upVersion", "extend_screen") if k in s]
    expected += ["machine_name", "machine_ip", "machine_mac_address", "showKeyboardMenu", "allkeyboard"]
    problems = []
    if keys != expected:
        problems.append("video stream keys %s, expected %s" % (keys, expected))
    types = {"type": "integer", "machine_name": "data", "machine_ip": "data", "machine_mac_address": "data"}
    for k in keys:
        want = types.get(k, "bool")
        if plist_type(s[k]) != want:
            problems.append("%s is a %s, expected %s" % (k, plist_type(s[k]), want))
        elif want == "bool" and s[k] is not True:
            problems.append("%s is false" % k)
    if s.get("type") != VIDEO_TYPE:
        problems.append("type %r, expected 110" % s.get("type"))
    return problems


def audio_stream_problems(s):
    problems = []
    if list(s) != ["type", "audioFormat"]:
        problems.append("audio stream keys %s, expected ['type', 'audioFormat']" % list(s))
    if s.get("audioFormat") != AUDIO_FORMAT or isinstance(s.get("audioFormat"), bool):
        problems.append("audioFormat %r, expected 16777216" % s.get("audioFormat"))
    return problems


def encode_plist(value):
    """A reply body: the binary property list of `value` (keys in the given order), or nothing."""
    if value is None:
        return b""
    if value == "exploding":
        return exploding_plist()
    return plistlib.dumps(value, fmt=plistlib.FMT_BINARY, sort_keys=False)


def plist_summary(value):
    s = value["streams"][0] if isinstance(value, dict) and value.get("streams") else {}
    return {
        "body": plist_to_jsonable(value),
        "keys": list(s) if isinstance(s, dict) else [],
        "types": {k: plist_type(v) for k, v in s.items()} if isinstance(s, dict) else {},
    }


class CastingSession(TcpService):
    key = "rtsp"

    def __init__(self, identity):
        super().__init__(identity)
        self.option_bodies = collections.deque()
        self.counts = collections.Counter()

    def audio_reply(self):
        cfg = self.cfg["audio_reply"]
        if cfg is None:
            return None
        auto = {
            "dataPort": self.identity.audio.port or 0,
            "controlPort": self.identity.audio.control_port or 0,
            "mousePort": self.identity.cursor.port if self.identity.cfg["cursor"]["enabled"] else 0,
        }
        stream = {"type": AUDIO_TYPE}
        for k, v in cfg.items():
            stream[k] = auto.get(k, 0) if v == "auto" else v
        return {"streams": [stream]}

    async def serve(self, conn):
        expected_cseq = 0
        setups = []
        answered_options = 0
        while True:
            try:
                req = await read_request(conn.reader)
            except RequestError as e:
                self.violation("request", str(e), connection=conn.index)
                return
            if req is None:
                return
            self.counts[req.method] += 1
            try:
                cseq = int(req.header("CSeq"))
            except (TypeError, ValueError):
                cseq = None
            problems = check_first_line(req, req.method, conn.local_host)
            if req.method not in ("SETUP", "OPTIONS", "SET_PARAMETER", "TEARDOWN"):
                problems = ["unexpected method %r" % req.method]
            if cseq != expected_cseq:
                problems.append("CSeq %r, expected %d" % (req.header("CSeq"), expected_cseq))
            if cseq is not None:
                expected_cseq = cseq + 1
            if req.header("User-Agent") != USER_AGENT:
                problems.append("User-Agent %r, expected %r" % (req.header("User-Agent"), USER_AGENT))
            fields = {"connection": conn.index, "cseq": cseq, "headers": req.header_map()}
            reply_body = b""
            answer = True
            close_after = False
            if req.method == "SETUP":
                value, p = decode_plist(req.body)
                problems += p
                stream, p = stream_problems(value) if value is not None else (None, [])
                problems += p
                kind = {VIDEO_TYPE: "video", AUDIO_TYPE: "audio"}.get(stream.get("type")) if stream else None
                fields["stream"] = kind
                if value is not None:
                    fields.update(plist_summary(value))
                if kind == "video":
                    problems += video_stream_problems(stream)
                    problems += check_headers(req, ["CSeq", "User-Agent", "AspectRatio", "Content-Length"])
                    if setups:
                        problems.append("video SETUP is not the first request of the session")
                    reply_body = encode_plist(self.cfg["video_reply"])
                elif kind == "audio":
                    problems += audio_stream_problems(stream)
                    problems += check_headers(req, ["CSeq", "User-Agent", "Content-Length"])
                    if setups != ["video"]:
                        problems.append("audio SETUP after %s, expected right after the video SETUP" % setups)
                    reply_body = encode_plist(self.audio_reply())
                    self.identity.audio.new_session()
                else:
                    problems.append("SETUP of an unknown stream type")
                setups.append(kind)
                self.emit("setup", **fields)
                mode = self.cfg["setup_mode"]
                if mode == "silent":
                    answer = False
                elif mode == "close":
                    answer, close_after = False, True
            elif req.method == "OPTIONS":
                problems += check_headers(req, ["CSeq", "User-Agent", "PPTSlideShow", "WindowSharePause",
                                                "Content-Length"])
                for h in ("PPTSlideShow", "WindowSharePause"):
                    if req.header(h) not in ("0", "1"):
                        problems.append("%s %r, expected 0 or 1" % (h, req.header(h)))
                if req.header("Content-Length") != "0":
                    problems.append("Content-Length %r, expected 0" % req.header("Content-Length"))
                fields.update(ppt_slide_show=req.header("PPTSlideShow"),
                              window_share_pause=req.header("WindowSharePause"))
                self.emit("options", **fields)
                mode = self.cfg["options_mode"]
                limit = self.cfg["options_answer_count"]
                if mode == "close":
                    answer, close_after = False, True
                elif mode == "endless" and cseq is not None:
                    sent = await send_endless(conn, endless_head(self.cfg["endless"], cseq))
                    self.emit("endless_end", connection=conn.index, bytes=sent)
                    return
                elif mode == "silent" or (limit is not None and answered_options >= limit):
                    answer = False
                else:
                    answered_options += 1
                    reply_body = self.option_bodies.popleft() if self.option_bodies \
                        else body_bytes(self.cfg["options_body"])
            elif req.method == "SET_PARAMETER":
                problems += check_headers(req, ["CSeq", "User-Agent", "Content-Length", "AspectRatio"])
                if req.header("Content-Length") != "0":
                    problems.append("Content-Length %r, expected 0" % req.header("Content-Length"))
                fields["aspect_ratio"] = req.header("AspectRatio")
                self.emit("set_parameter", **fields)
            elif req.method == "TEARDOWN":
                problems += check_headers(req, ["CSeq", "User-Agent", "Content-Length"])
                value, p = decode_plist(req.body)
                problems += p
                if value is not None:
                    fields.update(plist_summary(value))
                    stream, p = stream_problems(value)
                    problems += p + (video_stream_problems(stream) if stream else [])
                self.emit("teardown", **fields)
                answer = self.cfg["teardown_reply"]
            for p in problems:
                self.violation("request", "%s: %s" % (req.method, p), connection=conn.index, cseq=cseq)
            if close_after:
                return
            if answer and cseq is not None:
                await self._answer(conn, req.method, cseq, reply_body)

    async def _answer(self, conn, method, cseq, body):
        if self.silent():
            self.emit("withheld", connection=conn.index, method=method, cseq=cseq)
            return
        data = reply_bytes(cseq, body)
        if method == "SETUP" and self.cfg["setup_mode"] == "split" and body:
            head = data[:-len(body)]
            conn.write(head)
            await conn.drain()
            await asyncio.sleep(self.cfg["split_ms"] / 1000.0)
            conn.write(body)
        else:
            conn.write(data)
        await conn.drain()
        self.emit("reply", connection=conn.index, method=method, cseq=cseq, body_length=len(body))

    def push(self, args):
        """Queues a body for the next OPTIONS reply: {"body": {...}} (a JSON value) or {"body": "text"}."""
        self.option_bodies.append(body_bytes(args.get("body")))
        return {"queued": len(self.option_bodies)}

    def stats(self):
        s = super().stats()
        s.update(requests=dict(self.counts), queued=len(self.option_bodies))
        return s
