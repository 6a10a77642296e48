"""Base classes of the TCP and UDP services of one identity."""

import asyncio
import socket
import struct
import sys
import traceback

from . import stall


class Connection:
    def __init__(self, index, reader, writer):
        self.index = index
        self.reader = reader
        self.writer = writer
        peer = writer.get_extra_info("peername") or ("?", 0)
        local = writer.get_extra_info("sockname") or ("?", 0)
        self.peer = "%s:%d" % (peer[0], peer[1])
        self.peer_host = peer[0]
        self.local_host = local[0]
        self.state = {}

    def write(self, data):
        if not self.writer.is_closing():
            self.writer.write(data)

    async def drain(self):
        try:
            await self.writer.drain()
        except (ConnectionError, RuntimeError):
            pass

    def close(self):
        if not self.writer.is_closing():
            self.writer.close()


class Service:
    """Something an identity runs under the settings key `key`."""

    key = ""

    def __init__(self, identity):
        self.identity = identity
        self.port = None
        self.listening = False

    @property
    def cfg(self):
        return self.identity.cfg[self.key]

    @property
    def address(self):
        return self.cfg.get("address") or self.identity.address

    def configured_port(self):
        return self.identity.service_port(self.key)

    def emit(self, event, **fields):
        return self.identity.emit(self.key, event, **fields)

    def violation(self, check, detail, **fields):
        return self.identity.emit(self.key, "violation", check=check, detail=detail, **fields)

    def internal_error(self, exc):
        """A fault of the simulator itself: logged so that no test passes over a check that broke."""
        traceback.print_exception(type(exc), exc, exc.__traceback__, file=sys.stderr)
        self.identity.emit(self.key, "internal_error", error="%s: %s" % (type(exc).__name__, exc))

    async def start(self):
        pass

    async def stop(self):
        pass

    def push(self, args):
        raise ValueError("service %s takes no pushes" % self.key)

    def close_connections(self):
        return 0

    def stats(self):
        return {}


class TcpService(Service):
    """A listening TCP service. Mode "refuse" leaves the port closed, "close"
    closes each connection at once, "silent" reads and logs as usual but sends
    no automatic answer (pushes on cue still go out). The mode is looked at
    for every answer, so switching it acts on open connections too. The modes
    that hold a client up, "never_read" and "full_queue" (also called
    "unaccepted"), are in stall.py; "refuse", "full_queue" and "unaccepted"
    act when the service starts (`start_service`)."""

    def __init__(self, identity):
        super().__init__(identity)
        self.server = None
        self.connections = set()
        self.accepted = 0
        self._tasks = set()

    async def start(self):
        self.port = self.configured_port()
        if not self.cfg.get("enabled", True) or self.cfg.get("mode") == "refuse":
            self.listening = False
            return
        if stall.wants_full_queue(self):
            stall.start_full_queue(self)
            return
        self.server = await asyncio.start_server(self._on_connection, self.address, self.port,
                                                 reuse_address=True)
        self.port = self.server.sockets[0].getsockname()[1]
        self.listening = True
        stall.listening(self)

    async def stop(self):
        await self.stop_listening()
        self.close_connections()

    async def stop_listening(self):
        """Takes no more connections; the open ones stay."""
        stall.stop_full_queue(self)
        if self.server is not None:
            self.server.close()
            await self.server.wait_closed()
            self.server = None
        self.listening = False

    def close_connections(self):
        n = 0
        for conn in list(self.connections):
            conn.close()
            n += 1
        return n

    async def _on_connection(self, reader, writer):
        sock = writer.get_extra_info("socket")
        if sock is not None:
            try:
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            except OSError:
                pass
        self.accepted += 1
        conn = Connection(self.accepted, reader, writer)
        self.connections.add(conn)
        self.emit("connected", peer=conn.peer, connection=conn.index)
        try:
            mode = self.cfg.get("mode", "normal")
            if stall.holds_unread(self):
                await stall.hold_unread(self, conn)
            elif mode == "never_read":
                writer.transport.pause_reading()
                await writer.wait_closed()
            elif mode != "close":
                await self.serve(conn)
        except (ConnectionError, asyncio.IncompleteReadError, asyncio.LimitOverrunError):
            pass
        except asyncio.CancelledError:
            raise
        except Exception as e:
            self.internal_error(e)
        finally:
            self.connections.discard(conn)
            try:
                self.ended(conn)
            finally:
                conn.close()
                self.emit("closed", peer=conn.peer, connection=conn.index)

    def silent(self):
        return self.cfg.get("mode") == "silent"

    async def serve(self, conn):
        raise NotImplementedError

    def ended(self, conn):
        """Called once when a connection ends, before the "closed" event."""

    def spawn(self, coro):
        """Runs a side task (a delayed reply, a scripted push) tied to this service."""
        task = asyncio.ensure_future(coro)
        self._tasks.add(task)
        task.add_done_callback(self._task_done)
        return task

    def _task_done(self, task):
        self._tasks.discard(task)
        if task.cancelled():
            return
        exc = task.exception()
        if exc is not None and not isinstance(exc, (ConnectionError, RuntimeError)):
            self.internal_error(exc)

    async def write_segments(self, conns, segments, delay_ms):
        for i, seg in enumerate(segments):
            if i and delay_ms:
                await asyncio.sleep(delay_ms / 1000.0)
            for conn in conns:
                conn.write(seg)
            for conn in conns:
                await conn.drain()

    def stats(self):
        return {"listening": self.listening, "port": self.port, "accepted": self.accepted,
                "open": len(self.connections)}


# Kernel receive timestamps (SO_TIMESTAMPNS; the socket module does not name it):
# gaps between datagrams measured when they arrived, not when the loop got to them.
SO_TIMESTAMPNS = 35
_TIMESPEC = struct.Struct("@qq")


def udp_socket(address, port, reuse=True):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    if reuse:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    try:
        s.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
    except OSError:
        pass
    s.bind((address, port))
    s.setblocking(False)
    return s


class UdpEndpoint:
    """A bound UDP socket read by the event loop: on_datagram(data, (host, port), arrival)
    with `arrival` the kernel's receive time in seconds (None when unavailable)."""

    def __init__(self, sock, on_datagram, on_error=None):
        self.sock = sock
        self._on_datagram = on_datagram
        self._on_error = on_error
        self._loop = asyncio.get_running_loop()
        self._loop.add_reader(sock.fileno(), self._readable)

    def _readable(self):
        while True:
            try:
                data, ancdata, _flags, addr = self.sock.recvmsg(65536, socket.CMSG_SPACE(_TIMESPEC.size))
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                return
            arrival = None
            for level, kind, payload in ancdata:
                if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(payload) >= _TIMESPEC.size:
                    sec, nsec = _TIMESPEC.unpack_from(payload)
                    arrival = sec + nsec / 1e9
            try:
                self._on_datagram(data, addr, arrival)
            except Exception as e:
                if self._on_error is None:
                    raise
                self._on_error(e)

    def sendto(self, data, addr):
        try:
            self.sock.sendto(data, addr)
        except OSError as e:
            if self._on_error is not None:
                self._on_error(e)

    def port(self):
        return self.sock.getsockname()[1]

    def close(self):
        if self.sock.fileno() >= 0:
            self._loop.remove_reader(self.sock.fileno())
            self.sock.close()


async def open_udp(address, port, on_datagram, on_error=None, reuse=True):
    return UdpEndpoint(udp_socket(address, port, reuse), on_datagram, on_error)
