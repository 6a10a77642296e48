"""The mirror-state channel (TCP, port-table port "52030").

The client connects for each cast and never writes; the receiver sends short
state texts, and one containing "STOP_MIRROR" ends the cast from its side.
"""

import asyncio

from .service import TcpService
from .wire import hexdump, payload_bytes


class MirrorState(TcpService):
    key = "mirror_state"

    async def serve(self, conn):
        stop_after = self.cfg["stop_after_ms"]
        if stop_after is not None:
            self.spawn(self._stop_later(conn, stop_after))
        while True:
            data = await conn.reader.read(65536)
            if not data:
                return
            self.violation("silence", "the client sent %d bytes on the mirror-state channel" % len(data),
                           connection=conn.index, hex=hexdump(data))

    async def _stop_later(self, conn, ms):
        await asyncio.sleep(ms / 1000.0)
        if conn in self.connections:
            conn.write(b"STOP_MIRROR")
            await conn.drain()
            self.emit("sent", connection=conn.index, text="STOP_MIRROR")

    def push(self, args):
        """Sends a text: {"text": "STOP_MIRROR"} or {"segments": [...], "delay_ms": n}; "close": true closes after."""
        conns = list(self.connections)
        if not conns:
            raise ValueError("no open mirror-state connection")
        segments = [payload_bytes(s) for s in args.get("segments", [])]
        if not segments:
            segments = [payload_bytes(args.get("text", "STOP_MIRROR"))]
        self.emit("sent", segments=[s.decode("utf-8", "replace") for s in segments])

        async def run():
            await self.write_segments(conns, segments, args.get("delay_ms", 0))
            if args.get("close"):
                for c in conns:
                    c.close()

        self.spawn(run())
        return {"connections": len(conns)}
