"""Discovery: the 50-byte probe on UDP 48689 and the receiver's text reply.

The client broadcasts the probe to 255.255.255.255 and to every interface's
broadcast address. In a loopback-only network namespace that is
127.255.255.255, so a socket bound to that address hears it; several
identities share one such socket (a hub) and each answers by unicast from a
socket bound to its own address, which is how the client learns the
receiver's address. The identity's own socket also takes datagrams sent to
its address directly: the snapshot preview's "getScreenCap" requests, each
answered with a JPEG in several picture datagrams.
"""

import asyncio

from .hostile import flood_datagrams_async, png_bomb
from .jpeg import solid_jpeg
from .service import Service, open_udp
from .wire import hexdump, payload_bytes

PROBE = bytes(12) + (13).to_bytes(4, "big") + bytes(4) + b"FindTaveloBox" + bytes(17)
SCREENCAP_REQUEST = (26).to_bytes(4, "big") + bytes(8) + (12).to_bytes(4, "big") + bytes(4) \
    + b"getScreenCap" + bytes(18)

assert len(PROBE) == 50 and len(SCREENCAP_REQUEST) == 50

SCREENCAP_HEADER = 44


def screencap_datagrams(picture, parts, number=0):
    """The picture datagrams of one snapshot: each a 44-byte big-endian header (type 1 at 0,
    the picture's number at 4 and 40, total at 16, index at 20, last index at 24, the
    length of the bytes that follow at 36) and its share of the picture."""
    parts = max(1, min(int(parts), len(picture)))
    step = -(-len(picture) // parts)
    chunks = [picture[i:i + step] for i in range(0, len(picture), step)]
    out = []
    for index, chunk in enumerate(chunks):
        header = bytearray(SCREENCAP_HEADER)
        for offset, value in ((0, 1), (4, number), (16, len(picture)), (20, index),
                              (24, len(chunks) - 1), (36, len(chunk)), (40, number)):
            header[offset:offset + 4] = (value & 0xFFFFFFFF).to_bytes(4, "big")
        out.append(bytes(header) + chunk)
    return out


def probe_problems(data):
    """Why a datagram is not the probe (empty when it is), byte for byte."""
    problems = []
    if len(data) != 50:
        problems.append("length %d, expected 50" % len(data))
    diffs = [i for i in range(min(len(data), 50)) if data[i] != PROBE[i]]
    if diffs:
        problems.append("bytes differ at %s" % ",".join(str(i) for i in diffs[:16]))
    return problems


def build_reply(cfg, name, address, feature):
    """The reply datagram: ':'-separated fields holding the model, the name and
    a key=HEX capability field in the fifth (5 fields) or sixth (6 or more) place."""
    if cfg.get("raw") is not None:
        return payload_bytes(cfg["raw"])
    variant = cfg.get("variant")
    key = cfg.get("feature_key") or "feature"
    capability = "%s=%s" % (key, feature)
    if variant == "no_equals":
        capability = "%s" % feature
    elif variant == "double_equals":
        capability = "%s=%s=2" % (key, feature)
    n = int(cfg.get("fields", 6))
    if n >= 6:
        # A decoy in the fifth field, so a client that reads the wrong one gets a wrong mask.
        fields = [cfg["model"], name, address, "8121", "ver=0", capability] + ["x%d" % i for i in range(n - 6)]
    elif n == 5:
        fields = [cfg["model"], name, address, "8121", capability]
    else:
        fields = [cfg["model"], name, address, capability][:max(n, 1)]
    data = ":".join(fields).encode("utf-8")
    if variant == "nul_inside":
        data += b"\x00:junk:x:y:ver=0:feature=7FFFFFFF"
    return data


class _Hub:
    """One shared socket that hears broadcast probes for every identity behind it."""

    def __init__(self):
        self.members = []
        self.transport = None


_hubs = {}


async def _join_hub(listen, port, member):
    hub = _hubs.get((listen, port))
    if hub is None:
        hub = _Hub()
        _hubs[(listen, port)] = hub

        def on_datagram(data, src, arrival=None, hub=hub):
            for m in list(hub.members):
                try:
                    m.on_datagram(data, src, "broadcast")
                except Exception as e:
                    m.internal_error(e)

        hub.transport = await open_udp(listen, port, on_datagram)
    hub.members.append(member)
    return hub


def _leave_hubs(member):
    for key, hub in list(_hubs.items()):
        if member in hub.members:
            hub.members.remove(member)
        if not hub.members:
            hub.transport.close()
            del _hubs[key]


class Discovery(Service):
    key = "discovery"

    def __init__(self, identity):
        super().__init__(identity)
        self.transport = None
        self.probes = 0
        self.replies = 0
        self.last_prober = None
        self.screencaps = 0
        self.last_screencap = None

    def listen_addresses(self):
        listen = self.cfg.get("listen")
        if listen is None:
            listen = ["127.255.255.255"] if self.address.startswith("127.") else ["0.0.0.0"]
        if isinstance(listen, str):
            listen = [listen]
        return [a for a in listen if a != self.address]

    async def start(self):
        self.port = self.cfg["port"]
        if not self.cfg["enabled"]:
            return
        self.transport = await open_udp(self.address, self.port,
                                        lambda d, s, a: self.on_datagram(d, s, "unicast"), self.internal_error)
        for listen in self.listen_addresses():
            await _join_hub(listen, self.port, self)
        self.listening = True

    async def stop(self):
        _leave_hubs(self)
        if self.transport is not None:
            self.transport.close()
            self.transport = None
        self.listening = False

    def on_datagram(self, data, src, via):
        sender = "%s:%d" % (src[0], src[1])
        if data == SCREENCAP_REQUEST:
            self.on_screencap_request(src, sender, via)
            return
        problems = probe_problems(data)
        if problems:
            self.violation("probe", "; ".join(problems), sender=sender, via=via, hex=hexdump(data, 80))
            return
        self.probes += 1
        self.last_prober = src
        self.emit("probe", sender=sender, via=via, count=self.probes)
        if self.cfg.get("silent"):
            return
        delay = self.cfg.get("delay_ms") or 0
        if delay:
            asyncio.get_running_loop().call_later(delay / 1000.0, self._reply, src)
        else:
            self._reply(src)

    def on_screencap_request(self, src, sender, via):
        now = asyncio.get_running_loop().time()
        since = None if self.last_screencap is None else round((now - self.last_screencap) * 1000, 1)
        self.last_screencap = now
        self.screencaps += 1
        self.emit("screencap_request", sender=sender, via=via, count=self.screencaps, since_prev_ms=since)
        cfg = self.cfg["snapshot"]
        if not cfg.get("answer") or self.transport is None or via != "unicast":
            return
        if cfg.get("bomb"):
            picture = png_bomb(*cfg["bomb"])
        elif cfg.get("file"):
            with open(cfg["file"], "rb") as f:
                picture = f.read()
        else:
            picture = solid_jpeg(int(cfg["width"]), int(cfg["height"]), cfg["color"])
        datagrams = screencap_datagrams(picture, cfg["datagrams"], self.screencaps)
        for d in datagrams:
            self.transport.sendto(d, src)
        self.emit("screencap_reply", to=sender, datagrams=len(datagrams), bytes=len(picture))

    def _reply(self, dest):
        if self.transport is None or self.cfg.get("silent"):
            return
        data = build_reply(self.cfg, self.identity.cfg["receiver_name"], self.address,
                           self.identity.feature_text())
        times = 2 if self.cfg.get("variant") == "twice" else 1
        for _ in range(times):
            self.transport.sendto(data, dest)
            self.replies += 1
        self.emit("reply", to="%s:%d" % dest, text=data.decode("utf-8", errors="replace"), times=times)

    def push(self, args):
        """Sends one datagram: {"payload": ..., "to": "host:port"} (default: the last prober).
        {"flood": {"count": n, "addresses": k}} sends n valid replies with names "Flood <i>" from
        k addresses of 127.1.0.0/16 (reply i from address i % k), as fast as they go."""
        if self.transport is None:
            raise ValueError("discovery is not running")
        if "to" in args:
            host, port = args["to"].rsplit(":", 1)
            dest = (host, int(port))
        elif self.last_prober is not None:
            dest = self.last_prober
        else:
            raise ValueError("no destination: no probe seen yet and no \"to\"")
        if "flood" in args:
            count = int(args["flood"].get("count", 10000))
            k = max(1, min(int(args["flood"].get("addresses", 1)), 65000))
            sources = ["127.1.%d.%d" % (1 + i // 250, 1 + i % 250) for i in range(k)]
            payloads = [build_reply(self.cfg, "Flood %d" % (i % k), sources[i % k], self.identity.feature_text())
                        for i in range(min(count, k))]
            payloads = [payloads[i % len(payloads)] for i in range(count)]
            self.spawn(self._flood(payloads, sources, dest))
            return {"datagrams": count, "addresses": k}
        if "payload" in args:
            data = payload_bytes(args["payload"])
        else:
            data = build_reply(self.cfg, self.identity.cfg["receiver_name"], self.address,
                               self.identity.feature_text())
        self.transport.sendto(data, dest)
        self.emit("sent", to="%s:%d" % dest, hex=hexdump(data, 80))
        return {"sent": len(data)}

    def spawn(self, coro):
        task = asyncio.ensure_future(coro)
        task.add_done_callback(lambda t: None if t.cancelled() or t.exception() is None
                               else self.internal_error(t.exception()))
        return task

    async def _flood(self, payloads, sources, dest):
        sent = await flood_datagrams_async(payloads, sources, dest)
        self.emit("flood_done", datagrams=sent, addresses=len(sources))

    def stats(self):
        return {"listening": self.listening, "port": self.port, "probes": self.probes, "replies": self.replies,
                "screencaps": self.screencaps}
