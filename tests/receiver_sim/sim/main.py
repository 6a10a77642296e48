"""Command line, control interface and the run loop of the simulator."""

import argparse
import asyncio
import fcntl
import json
import os
import signal
import socket
import sys
import tempfile
import threading

from . import codes, stall
from .config import ConfigError, get_path, parse_value, set_path, top_config
from .events import EventLog
from .identity import Identity

USAGE_COMMANDS = """control commands (one JSON object per line on the control socket or standard input,
or "<cmd> <JSON object of arguments>"):
  {"cmd": "ping"}                                        liveness
  {"cmd": "push", "identity": "r1", "service": S, ...}   send something now (see README)
  {"cmd": "close", "identity": "r1", "service": S}       drop the service's open connections
  {"cmd": "stop_service" | "start_service", "identity": "r1", "service": S}
  {"cmd": "set", "identity": "r1", "path": "json.answer_heartbeat", "value": false}
  {"cmd": "get", "identity": "r1", "path": "heartbeat.mode"}
  {"cmd": "stall", "identity": "r1", "mode": "never_read", "services": [S, ...]}  hold the client up (README)
  {"cmd": "stats", "identity": "r1"}                     counters of every service
  {"cmd": "fetch", "identity": "r1", "path": "/...", ...} fetch from the client's file server now
  {"cmd": "ready"}                                       the ready record again
  {"cmd": "mark", "text": "..."}                         a marker in the event log
  {"cmd": "quit"}"""


class Simulator:
    def __init__(self, cfg):
        self.cfg = cfg
        k6, c8 = codes.read_constants(cfg["settings_ini"] or codes.client_settings_path())
        self.k6 = cfg["k6"] if cfg["k6"] is not None else k6
        self.c8 = cfg["c8"] if cfg["c8"] is not None else c8
        # A folder made here is removed at exit with what was written to it;
        # to keep the streams, name a folder (--out-dir).
        self._own_out_dir = None
        if cfg["out_dir"]:
            self.out_dir = cfg["out_dir"]
            os.makedirs(self.out_dir, exist_ok=True)
        else:
            self._own_out_dir = tempfile.TemporaryDirectory(prefix="receiver-sim-")
            self.out_dir = self._own_out_dir.name
        events = cfg["events"]
        self._own_stream = None
        if events == "-":
            stream = sys.stdout
        elif events:
            self._own_stream = open(events, "a", encoding="utf-8")
            stream = self._own_stream
        else:
            stream = None
        self.log = EventLog(stream)
        self.identities = {}
        self.control_server = None
        self.control_address = None
        self._quit = None
        self._tasks = set()

    # --- commands -----------------------------------------------------------------

    def _identity(self, cmd):
        name = cmd.get("identity")
        if name is None:
            if len(self.identities) == 1:
                return next(iter(self.identities.values()))
            raise ValueError("several identities: name one with \"identity\"")
        if name not in self.identities:
            raise ValueError("no identity %r" % name)
        return self.identities[name]

    def _service(self, cmd):
        ident = self._identity(cmd)
        key = cmd.get("service")
        if key not in ident.services:
            raise ValueError("no service %r (one of %s)" % (key, ", ".join(ident.services)))
        return ident, ident.services[key]

    async def dispatch(self, cmd):
        try:
            return await self._dispatch(cmd)
        except (ValueError, KeyError, TypeError, ConfigError, OSError) as e:
            return {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}

    async def _dispatch(self, cmd):
        if not isinstance(cmd, dict) or "cmd" not in cmd:
            raise ValueError("a command is a JSON object with \"cmd\"")
        c = cmd["cmd"]
        args = {k: v for k, v in cmd.items() if k not in ("cmd", "identity", "service")}
        if c == "ping":
            return {"ok": True, "pong": True}
        if c == "quit":
            self.request_quit("control")
            return {"ok": True}
        if c == "mark":
            self.log.emit(cmd.get("identity"), "control", "mark", text=cmd.get("text"))
            return {"ok": True}
        if c == "ready":
            return {"ok": True, "ready": self.ready_record()}
        if c == "push":
            ident, svc = self._service(cmd)
            return dict(ok=True, **(svc.push(args) or {}))
        if c == "close":
            ident, svc = self._service(cmd)
            n = svc.close_connections()
            ident.emit(svc.key, "dropped", connections=n)
            return {"ok": True, "closed": n}
        if c == "stop_service":
            ident, svc = self._service(cmd)
            await svc.stop()
            ident.emit(svc.key, "stopped")
            return {"ok": True}
        if c == "start_service":
            ident, svc = self._service(cmd)
            if svc.listening:
                await svc.stop()
            if "mode" in svc.cfg and svc.cfg["mode"] == "refuse":
                svc.cfg["mode"] = "normal"
            await svc.start()
            ident.emit(svc.key, "started", port=svc.port)
            return {"ok": True, "port": svc.port}
        if c == "stall":
            ident = self._identity(cmd)
            return {"ok": True, "services": await stall.stall(ident, cmd.get("mode"), cmd.get("services"))}
        if c == "set":
            ident = self._identity(cmd)
            set_path(ident.cfg, cmd["path"], cmd.get("value"))
            ident.emit("control", "set", path=cmd["path"], value=cmd.get("value"))
            return {"ok": True}
        if c == "get":
            ident = self._identity(cmd)
            return {"ok": True, "value": get_path(ident.cfg, cmd["path"])}
        if c == "fetch":
            ident = self._identity(cmd)
            return dict(ok=True, **ident.services["command"].fetch_now(args))
        if c == "stats":
            idents = [self._identity(cmd)] if cmd.get("identity") or len(self.identities) == 1 \
                else list(self.identities.values())
            return {"ok": True, "stats": {i.name: {k: s.stats() for k, s in i.services.items()} for i in idents}}
        raise ValueError("unknown command %r" % c)

    async def handle_line(self, line):
        line = line.strip()
        if not line:
            return None
        try:
            if line.startswith("{"):
                cmd = json.loads(line)
            else:
                name, _, rest = line.partition(" ")
                cmd = json.loads(rest) if rest.strip() else {}
                if not isinstance(cmd, dict):
                    raise ValueError("arguments must be a JSON object")
                cmd["cmd"] = name
        except ValueError as e:
            return {"ok": False, "error": "bad command: %s" % e}
        return await self.dispatch(cmd)

    # --- control interface --------------------------------------------------------

    async def _on_control(self, reader, writer):
        try:
            while True:
                line = await reader.readline()
                if not line:
                    break
                result = await self.handle_line(line.decode("utf-8", errors="replace"))
                if result is not None:
                    writer.write((json.dumps(result, ensure_ascii=False, default=str) + "\n").encode("utf-8"))
                    await writer.drain()
        except ConnectionError:
            pass
        finally:
            writer.close()

    def _read_stdin(self, loop):
        # Raw reads of descriptor 0: a daemon thread blocked in a buffered
        # read would hold the buffer's lock when the interpreter shuts down.
        pending = b""
        while True:
            try:
                chunk = os.read(0, 4096)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            while b"\n" in pending:
                raw, pending = pending.split(b"\n", 1)
                line = raw.decode("utf-8", errors="replace")
                fut = asyncio.run_coroutine_threadsafe(self.handle_line(line), loop)
                try:
                    result = fut.result()
                except Exception:  # the loop is gone
                    return
                if result is not None:
                    self.log_from_thread(loop, line.strip(), result)

    def log_from_thread(self, loop, line, result):
        loop.call_soon_threadsafe(lambda: self.log.emit(None, "control", "reply", command=line, result=result))

    # --- life -----------------------------------------------------------------------

    def ready_record(self):
        return {
            "control": self.control_address,
            "out_dir": self.out_dir,
            "k6": self.k6,
            "c8": self.c8,
            "pid": os.getpid(),
            "identities": [i.ready_info() for i in self.identities.values()],
        }

    def request_quit(self, reason):
        if self._quit is not None and not self._quit.done():
            self._quit.set_result(reason)

    async def run(self):
        loop = asyncio.get_running_loop()
        self._quit = loop.create_future()
        for sig in (signal.SIGINT, signal.SIGTERM):
            loop.add_signal_handler(sig, self.request_quit, signal.Signals(sig).name)
        try:
            for icfg in self.cfg["identities"]:
                ident = Identity(self, icfg)
                self.identities[ident.name] = ident
                await ident.start()
            host, _, port = self.cfg["control"].rpartition(":")
            if self.cfg["control"]:
                self.control_server = await asyncio.start_server(self._on_control, host or "127.0.0.1", int(port))
                h, p = self.control_server.sockets[0].getsockname()[:2]
                self.control_address = "%s:%d" % (h, p)
        except OSError as e:
            self.log.emit(None, "sim", "error", error="cannot start: %s" % e)
            print("receiver_sim: cannot start: %s" % e, file=sys.stderr)
            await self._shutdown()
            return 2
        self.log.emit(None, "sim", "ready", **self.ready_record())
        if self.cfg["stdin"]:
            threading.Thread(target=self._read_stdin, args=(loop,), daemon=True).start()
        reason = await self._quit
        self.log.emit(None, "sim", "quitting", reason=reason)
        await self._shutdown()
        self.log.emit(None, "sim", "exit")
        return 0

    async def _shutdown(self):
        if self.control_server is not None:
            self.control_server.close()
        for ident in self.identities.values():
            await ident.stop()
        await asyncio.sleep(0)
        if self._own_out_dir is not None:
            self._own_out_dir.cleanup()


def set_process_name(name):
    try:
        with open("/proc/self/comm", "w") as f:
            f.write(name[:15])
    except OSError as e:
        print("receiver_sim: cannot set the process name: %s" % e, file=sys.stderr)


def build_scenario(args):
    scenario = {}
    if args.scenario:
        with open(args.scenario, encoding="utf-8") as f:
            scenario = json.load(f)
    for key, value in (("events", args.events), ("control", args.control), ("out_dir", args.out_dir),
                       ("k6", args.k6), ("c8", args.c8), ("settings_ini", args.settings_ini),
                       ("process_name", args.process_name), ("hold_lock", args.hold_lock)):
        if value is not None:
            scenario[key] = value
    if args.no_stdin:
        scenario["stdin"] = False
    ident = {}
    for key, value in (("address", args.address), ("receiver_name", args.receiver_name),
                       ("feature", args.feature), ("password", args.password)):
        if value is not None:
            ident[key] = value
    if args.move_ports:
        ident["ports"] = {}
        for item in args.move_ports.split(","):
            wire, _, port = item.partition("=")
            ident["ports"][wire.strip()] = int(port)
    identities = scenario.setdefault("identities", [])
    if ident:
        if identities:
            raise ConfigError("--address, --receiver-name, --feature, --password and --move-ports describe "
                              "a single identity; with a scenario file use --set [identity:]path=value")
        identities.append(ident)
    if not identities and not args.local_program:
        identities.append({})
    if args.local_program:
        hold = [int(p) for p in args.hold_ports.split(",") if p.strip()] if args.hold_ports else []
        local = {"name": "local", "address": "127.0.0.1", "hold_ports": hold,
                 "command": {"exit_on_stop": True}}
        for key in ("discovery", "heartbeat", "json", "mirror_state", "rtsp", "video", "audio", "cursor",
                    "remote_input"):
            local[key] = {"enabled": False}
        identities.append(local)
    cfg = top_config(scenario)
    for item in args.set or []:
        path, sep, value = item.partition("=")
        if not sep:
            raise ConfigError("--set wants path=value, got %r" % item)
        target, _, path = path.rpartition(":")
        selected = [i for i in cfg["identities"] if not target or i["name"] == target]
        if not selected:
            raise ConfigError("--set: no identity %r" % target)
        for i in selected:
            set_path(i, path, parse_value(value))
    return cfg


def run_main(argv):
    p = argparse.ArgumentParser(
        prog="receiver_sim.py",
        description="Plays the receiver side of every protocol the Tavelo client speaks and logs what it sees "
                    "as JSON lines.",
        epilog=USAGE_COMMANDS + "\n\nother modes: receiver_sim.py send-stop --help, receiver_sim.py codes --help",
        formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--scenario", help="JSON scenario file (see README.md)")
    p.add_argument("--events", help="event log file, '-' for standard output (the default)")
    p.add_argument("--control", help="control socket host:port (default 127.0.0.1:0, any free port)")
    p.add_argument("--no-stdin", action="store_true", help="do not read control commands from standard input")
    p.add_argument("--out-dir", help="folder for received streams and files (default: a temporary folder, removed "
                                    "at exit)")
    p.add_argument("--k6", type=int, help="PIN constant (default: the client's settings.ini, else 842150)")
    p.add_argument("--c8", type=int, help="code constant (default: the client's settings.ini, else 2654435769)")
    p.add_argument("--settings-ini", help="client settings.ini to read codes/k6 and codes/c8 from")
    p.add_argument("--address", help="address of the single identity (default 127.0.0.2)")
    p.add_argument("--receiver-name", help="display name of the receiver")
    p.add_argument("--feature", help="feature mask as hex text (default: computed)")
    p.add_argument("--password", help="demand this password")
    p.add_argument("--move-ports", metavar="51040=6001,...", help="serve these channels on other ports")
    p.add_argument("--set", action="append", metavar="[IDENTITY:]PATH=VALUE",
                   help="any identity setting, e.g. --set json.answer_heartbeat=false (repeatable)")
    p.add_argument("--local-program", action="store_true",
                   help="also play a receiver program on this computer: 127.0.0.1:8121, exits on stopRunning")
    p.add_argument("--hold-ports", default="51040,51030", help="TCP ports the local program holds (default %(default)s)")
    p.add_argument("--process-name", help="name this process shows in /proc (e.g. VexoraServer)")
    p.add_argument("--hold-lock", metavar="FILE",
                   help="hold an exclusive flock on FILE while running (the marker a receiver program keeps)")
    args = p.parse_args(argv)
    try:
        cfg = build_scenario(args)
    except (ConfigError, OSError, ValueError) as e:
        print("receiver_sim: %s" % e, file=sys.stderr)
        return 2
    if cfg["process_name"]:
        set_process_name(cfg["process_name"])
    marker = None
    if cfg["hold_lock"]:
        try:
            marker = hold_lock(cfg["hold_lock"])
        except OSError as e:
            print("receiver_sim: cannot hold the lock %s: %s" % (cfg["hold_lock"], e), file=sys.stderr)
            return 2
    try:
        sim = Simulator(cfg)
        return asyncio.run(sim.run())
    finally:
        if marker is not None:
            marker.close()


def hold_lock(path):
    """Opens (creating it owner-only) and exclusively locks the file; the lock
    lasts as long as the returned file stays open, and the kernel drops it
    however the process ends."""
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
    f = os.fdopen(fd, "r+b")
    try:
        fcntl.flock(f.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        f.close()
        raise
    return f


def send_stop_main(argv):
    p = argparse.ArgumentParser(prog="receiver_sim.py send-stop",
                                description="Sends the local stop message to a client by UDP (or TCP).")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=48700)
    p.add_argument("--text", default='{"stopRunning":"N"}', help="datagram text (default %(default)s)")
    p.add_argument("--count", type=int, default=1)
    p.add_argument("--tcp", action="store_true", help="send over TCP instead (to a receiver program's 8121)")
    args = p.parse_args(argv)
    data = args.text.encode("utf-8")
    for _ in range(args.count):
        if args.tcp:
            with socket.create_connection((args.host, args.port), timeout=2) as s:
                s.sendall(data)
        else:
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                s.sendto(data, (args.host, args.port))
    return 0


def codes_main(argv):
    p = argparse.ArgumentParser(prog="receiver_sim.py codes",
                                description="Prints the 6-digit PIN and an 8-letter code of an address.")
    p.add_argument("--address", required=True)
    p.add_argument("--k6", type=int, default=codes.DEFAULT_K6)
    p.add_argument("--c8", type=int, default=codes.DEFAULT_C8)
    args = p.parse_args(argv)
    print(json.dumps({"address": args.address, "pin": codes.pin_for(args.address, args.k6),
                      "code8": codes.code8_for(args.address, args.c8)}))
    return 0


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if argv and argv[0] == "send-stop":
        return send_stop_main(argv[1:])
    if argv and argv[0] == "codes":
        return codes_main(argv[1:])
    if argv and argv[0] == "run":
        argv = argv[1:]
    return run_main(argv)
