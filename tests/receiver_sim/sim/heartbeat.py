"""The heartbeat server (TCP, port-table port "51060").

The client sends "OPTIONS rtsp://<receiver> RTSP/1.0" with CSeq, Name,
Status, System: 1 and Content-Length: 0 at least 500 ms apart; each reply is
"RTSP/1.0 200 OK" with CSeq and Content-Length in one write, and its body
may carry {"command": 768 | 769 | 770} (start, stop, pause casting).
"""

import asyncio
import collections
import time

from .hostile import endless_head, send_endless
from .rtspmsg import RequestError, check_first_line, check_headers, read_request, reply_bytes
from .service import TcpService
from .wire import body_bytes

HEADERS = ["CSeq", "Name", "Status", "System", "Content-Length"]


class Heartbeat(TcpService):
    key = "heartbeat"

    def __init__(self, identity):
        super().__init__(identity)
        self.bodies = collections.deque()
        self.requests = 0
        self.answered = 0
        self.last_time = None
        self.last_cseq = None

    async def serve(self, conn):
        prev = None
        answers = 0
        while True:
            try:
                req = await read_request(conn.reader)
            except RequestError as e:
                self.violation("request", str(e), connection=conn.index)
                return
            if req is None:
                return
            now = time.monotonic()
            self.requests += 1
            fields = {"connection": conn.index, "headers": req.header_map()}
            try:
                cseq = int(req.header("CSeq"))
            except (TypeError, ValueError):
                cseq = None
            fields.update(cseq=cseq, name=req.header("Name"), status=req.header("Status"))
            if self.last_time is not None:
                fields["since_prev_ms"] = round((now - self.last_time) * 1000)
            if self.last_cseq is not None and cseq is not None:
                fields["cseq_continues"] = cseq == (self.last_cseq + 1) % 65536
            self.last_time = now
            self.emit("request", **fields)
            problems = check_first_line(req, "OPTIONS", conn.local_host) + check_headers(req, HEADERS)
            if req.header("System") != "1":
                problems.append("System %r, expected 1" % req.header("System"))
            if req.header("Content-Length") != "0" or req.body:
                problems.append("Content-Length %r, expected 0" % req.header("Content-Length"))
            if req.header("Status") not in ("0", "1"):
                problems.append("Status %r, expected 0 or 1" % req.header("Status"))
            if cseq is None:
                problems.append("CSeq %r is not a number" % req.header("CSeq"))
            elif prev is not None and cseq != (prev + 1) % 65536:
                problems.append("CSeq %d after %d" % (cseq, prev))
            for p in problems:
                self.violation("request", p, connection=conn.index, cseq=cseq)
            if cseq is not None:
                prev = cseq
                self.last_cseq = cseq
            mode = self.cfg["mode"]
            if mode == "close":
                return
            if mode == "endless":
                sent = await send_endless(conn, endless_head(self.cfg["endless"], cseq or 0))
                self.emit("endless_end", connection=conn.index, bytes=sent)
                return
            limit = self.cfg["answer_count"]
            if mode == "silent" or (limit is not None and answers >= limit):
                continue
            answers += 1
            body = self.bodies.popleft() if self.bodies else body_bytes(self.cfg["body"])
            data = reply_bytes(cseq if cseq is not None else 0, body)
            if mode == "late":
                self.spawn(self._late(conn, data, cseq))
            else:
                conn.write(data)
                await conn.drain()
                self.answered += 1
                self.emit("reply", connection=conn.index, cseq=cseq, body=body.decode("utf-8", "replace"))

    async def _late(self, conn, data, cseq):
        await asyncio.sleep(self.cfg["late_ms"] / 1000.0)
        conn.write(data)
        await conn.drain()
        self.answered += 1
        self.emit("reply", connection=conn.index, cseq=cseq, late=True)

    def push(self, args):
        """Queues a body for the next reply: {"body": {"command": 768}} or {"command": 768}."""
        if "command" in args:
            body = {"command": args["command"]}
        else:
            body = args.get("body")
        self.bodies.append(body_bytes(body))
        return {"queued": len(self.bodies)}

    def stats(self):
        s = super().stats()
        s.update(requests=self.requests, answered=self.answered, queued=len(self.bodies))
        return s
