"""The remote-input channel (TCP, port-table port "52020").

The client connects while it casts the whole desktop; the receiver sends
8-byte input messages: byte 0 the type, byte 1 the action or down flag,
bytes 2-7 the arguments, positions in a 1920 x 1080 space.
"""

import asyncio
import struct

from .service import TcpService
from .wire import hexdump, payload_bytes


def build_input(item):
    """The 8 bytes of one input message described in a scenario:
    {"type": 2, "action": a, "x": x, "y": y}           touch (big-endian)
    {"type": 3, "char": "é"} or {"type": 3, "unit": n}  one UTF-16 code unit (a character
                                                        beyond U+FFFF: two messages, its halves)
    {"type": 4, "down": 1, "keysym": 65293}             key by keysym
    {"type": 5, "action": a, "x": x, "y": y, "wheel": w} mouse (big-endian)
    {"type": 6, ...}                                    mouse, little-endian
    {"type": 7, "down": 1, "key": k}                    raw key
    {"hex": "..."}                                      any 8 bytes (or more, for edge cases)."""
    if "hex" in item:
        return payload_bytes(item)
    t = int(item["type"])
    m16 = lambda v: int(v) & 0xFFFF
    if t == 2:
        return struct.pack(">BBHHH", 2, int(item.get("action", 0)), m16(item.get("x", 0)), m16(item.get("y", 0)), 0)
    if t == 3:
        if "unit" in item:
            return struct.pack(">BBHHH", 3, 0, 0, 0, m16(item["unit"]))
        units = item["char"].encode("utf-16-be")
        return b"".join(struct.pack(">BBHH", 3, 0, 0, 0) + units[i:i + 2] for i in range(0, len(units), 2))
    if t in (4, 7):
        value = item.get("keysym", item.get("key", 0))
        return struct.pack(">BBHI", t, 1 if item.get("down", 1) else 0, 0, int(value) & 0xFFFFFFFF)
    if t == 5:
        return struct.pack(">BBHHH", 5, int(item.get("action", 0)), m16(item.get("x", 0)), m16(item.get("y", 0)),
                           m16(item.get("wheel", 0)))
    if t == 6:
        return struct.pack("<BBHHH", 6, int(item.get("action", 0)), m16(item.get("x", 0)), m16(item.get("y", 0)),
                           m16(item.get("wheel", 0)))
    return struct.pack(">BBHHH", t & 0xFF, int(item.get("action", 0)) & 0xFF, 0, 0, 0)


class RemoteInput(TcpService):
    key = "remote_input"

    def __init__(self, identity):
        super().__init__(identity)
        self.sent = 0

    async def serve(self, conn):
        if self.cfg["on_connect"]:
            self.spawn(self.send(conn, self.cfg["on_connect"], 0))
        while True:
            data = await conn.reader.read(65536)
            if not data:
                return
            self.emit("received", connection=conn.index, hex=hexdump(data))

    async def send(self, conn, messages, delay_ms):
        for i, item in enumerate(messages):
            if i and delay_ms:
                await asyncio.sleep(delay_ms / 1000.0)
            data = build_input(item)
            conn.write(data)
            self.sent += 1
            self.emit("sent", connection=conn.index, hex=data.hex())
        await conn.drain()

    async def flood(self, conn, data, count):
        try:
            conn.write(data)
            await conn.writer.drain()
        except (ConnectionError, RuntimeError, OSError):
            pass
        self.sent += count
        self.emit("flood_done", connection=conn.index, messages=count, bytes=len(data))

    def push(self, args):
        """Sends input messages: {"message": item} or {"messages": [item, ...], "delay_ms": n};
        or {"flood": {"messages": [item, ...], "count": n}}: those messages n times over in
        one write, logged once (flood_done) instead of one event per message."""
        conns = list(self.connections)
        if not conns:
            raise ValueError("no open remote-input connection")
        if "flood" in args:
            flood = args["flood"]
            pattern = b"".join(build_input(item) for item in flood.get("messages") or [flood["message"]])
            count = int(flood.get("count", 1))
            for conn in conns:
                self.spawn(self.flood(conn, pattern * count, count * (len(pattern) // 8)))
            return {"connections": len(conns), "bytes": len(pattern) * count}
        messages = args.get("messages") or [args["message"]]
        for conn in conns:
            self.spawn(self.send(conn, messages, args.get("delay_ms", 0)))
        return {"connections": len(conns), "messages": len(messages)}

    def stats(self):
        s = super().stats()
        s["sent"] = self.sent
        return s
