"""Receivers that hold the client up: a TCP service that accepts and never reads
(mode "never_read"), one whose accept queue is full so that a connection is never
made (mode "full_queue"), and the "stall" command that turns every TCP service of
an identity into one of these (or back) in the middle of a session.

"never_read" pauses the reading of the connection at once: what the client writes
stays in the kernel's buffers until they are full, and nothing is ever answered.
"full_queue" listens with a backlog of 0 and fills it with a connection of the
simulator's own, which is never accepted: the kernel drops every further SYN, so
the client's connection attempt neither succeeds nor fails until it gives up."""

import asyncio
import socket

# Services that implement "never_read" themselves.
SELF_HANDLED = {"json"}

# What the "stall" command may set.
STALL_MODES = ("normal", "silent", "never_read", "full_queue")


def holds_unread(service):
    return service.cfg.get("mode") == "never_read" and service.key not in SELF_HANDLED


# The receive buffer of a connection that is never read: small, so that the
# client's writes stop after a few kilobytes rather than after megabytes.
HOLD_RECEIVE_BUFFER = 4096


def shrink_receive_buffer(sock):
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, HOLD_RECEIVE_BUFFER)
    except OSError:
        pass


def listening(service):
    """A new listening socket: connections that will never be read get a small
    receive buffer from the start (set on the listener, they inherit it)."""
    if service.cfg.get("mode") == "never_read" and service.server is not None:
        for sock in service.server.sockets:
            shrink_receive_buffer(sock)


async def hold_unread(service, conn):
    """Takes nothing from the connection until it is closed, or until the
    "stall" command lets the reading go on; from then on what arrives is
    taken and dropped (the connection has no service behind it)."""
    pause_reading(conn)
    service.emit("holding", connection=conn.index)
    while await conn.reader.read(65536):
        pass


def pause_reading(conn):
    transport = conn.writer.transport
    if transport is not None and not transport.is_closing():
        try:
            transport.pause_reading()
        except RuntimeError:  # already paused
            pass


def resume_reading(conn):
    transport = conn.writer.transport
    if transport is not None and not transport.is_closing():
        try:
            transport.resume_reading()
        except RuntimeError:  # not paused
            pass


def wants_full_queue(service):
    return service.cfg.get("mode") in ("full_queue", "unaccepted")


def start_full_queue(service):
    """Listens with a full accept queue on the service's address and port."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((service.address, service.port))
    listener.listen(0)
    port = listener.getsockname()[1]
    # With a backlog of 0, one connection that is never accepted fills the
    # queue.
    fillers = [socket.create_connection((service.address, port), timeout=2)]
    service._full_queue = (listener, fillers)
    service.port = port
    service.listening = True
    service.emit("full_queue", port=port)


def stop_full_queue(service):
    held = getattr(service, "_full_queue", None)
    if held is None:
        return
    listener, fillers = held
    for s in fillers:
        s.close()
    listener.close()
    service._full_queue = None
    service.listening = False


async def stall(identity, mode, services=None):
    """Turns the identity's TCP services (or those named) to `mode`: also the
    connections already open ("never_read" stops reading them, "normal" reads
    them again) and, for "full_queue", the listening socket. Returns the keys
    of the services changed."""
    from .service import TcpService

    if mode not in STALL_MODES:
        raise ValueError("stall mode %r, one of %s" % (mode, ", ".join(STALL_MODES)))
    changed = []
    for key, svc in identity.services.items():
        if not isinstance(svc, TcpService) or (services and key not in services):
            continue
        if not svc.cfg.get("enabled", True) or svc.cfg.get("mode") == "refuse":
            continue
        before = svc.cfg.get("mode")
        svc.cfg["mode"] = mode
        # (The listener says whether the queue is full: the mode may have
        # been set back already.)
        if mode == "full_queue" or getattr(svc, "_full_queue", None) is not None:
            # A new listening socket; the open connections stay as they are.
            await svc.stop_listening()
            await svc.start()
        if mode == "never_read":
            listening(svc)
        for conn in list(svc.connections):
            if mode == "never_read":
                sock = conn.writer.get_extra_info("socket")
                if sock is not None:
                    shrink_receive_buffer(sock)
                pause_reading(conn)
            elif before == "never_read":
                resume_reading(conn)
        changed.append(key)
    identity.emit("control", "stall", mode=mode, services=changed)
    return changed
