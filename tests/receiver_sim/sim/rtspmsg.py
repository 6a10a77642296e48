"""RTSP-style requests as the client writes them, and the receiver's replies.

A request is a first line of exactly three blank-separated parts, header
lines "Name: value" and a body of "Content-Length" bytes; every line ends
with CR LF and an empty line ends the headers. Header names are matched
exactly as written (the client's own parser is case-sensitive too).
"""

import asyncio

MAX_HEAD = 16000


class Request:
    def __init__(self, first_line, headers, body, raw_head):
        self.first_line = first_line
        parts = first_line.split(" ")
        self.parts = parts
        self.method = parts[0] if parts else ""
        self.uri = parts[1] if len(parts) > 1 else ""
        self.version = parts[2] if len(parts) > 2 else ""
        self.headers = headers          # [(name, value)] in the order received
        self.body = body
        self.raw_head = raw_head

    def header(self, name):
        for n, v in reversed(self.headers):
            if n == name:
                return v
        return None

    def header_names(self):
        return [n for n, _ in self.headers]

    def header_map(self):
        return {n: v for n, v in self.headers}


class RequestError(Exception):
    pass


async def read_request(reader):
    """The next request, or None at the end of the stream."""
    try:
        head = await reader.readuntil(b"\r\n\r\n")
    except asyncio.IncompleteReadError as e:
        if e.partial:
            raise RequestError("connection ended inside a request head: %r" % e.partial[:80])
        return None
    except asyncio.LimitOverrunError:
        raise RequestError("request head longer than the stream limit")
    if len(head) > MAX_HEAD:
        raise RequestError("request head of %d bytes" % len(head))
    text = head[:-4].decode("utf-8", errors="replace")
    lines = text.split("\r\n")
    headers = []
    for line in lines[1:]:
        name, sep, value = line.partition(":")
        if not sep:
            raise RequestError("header line without a colon: %r" % line)
        headers.append((name, value.strip()))
    req = Request(lines[0], headers, b"", head)
    length = req.header("Content-Length")
    if length is not None:
        try:
            n = int(length)
        except ValueError:
            raise RequestError("Content-Length %r is not a number" % length)
        if n < 0 or n > MAX_HEAD:
            raise RequestError("Content-Length %d" % n)
        if n:
            req.body = await reader.readexactly(n)
    return req


def reply_bytes(cseq, body=b""):
    """"RTSP/1.0 200 OK" with CSeq and Content-Length, then the body: one write."""
    return b"RTSP/1.0 200 OK\r\nCSeq: %d\r\nContent-Length: %d\r\n\r\n" % (cseq, len(body)) + body


def check_first_line(req, method, host):
    """Problems of the request line against "<method> rtsp://<host> RTSP/1.0"."""
    problems = []
    if len(req.parts) != 3:
        problems.append("first line %r does not have three blank-separated parts" % req.first_line)
    if req.method != method:
        problems.append("method %r, expected %r" % (req.method, method))
    if req.uri != "rtsp://" + host:
        problems.append("address %r, expected %r" % (req.uri, "rtsp://" + host))
    if req.version != "RTSP/1.0":
        problems.append("version %r, expected RTSP/1.0" % req.version)
    return problems


def check_headers(req, names):
    if req.header_names() != names:
        return ["headers %s, expected %s" % (req.header_names(), names)]
    return []
