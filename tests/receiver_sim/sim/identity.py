"""One simulated receiver: its settings, its services and its script."""

import asyncio

from .audio import AudioStream
from .codes import code8_for, pin_for
from .command import CommandPort
from .config import PORT_KEYS
from .cursor import CursorStream
from .discovery import Discovery
from .heartbeat import Heartbeat
from .messenger import Messenger
from .mirrorsender import MirrorSender
from .mirrorstate import MirrorState
from .remoteinput import RemoteInput
from .rtsp import CastingSession
from .video import VideoStream

SERVICE_CLASSES = [Discovery, CommandPort, Heartbeat, Messenger, MirrorState, AudioStream, CursorStream,
                   CastingSession, VideoStream, RemoteInput, MirrorSender]

_SERVICE_KEY = {v: k for k, v in PORT_KEYS.items()}


def matches(pattern, value):
    """True when every key of `pattern` is in `value` with an equal (or, for objects, matching) value."""
    if isinstance(pattern, dict):
        return isinstance(value, dict) and all(k in value and matches(v, value[k]) for k, v in pattern.items())
    return pattern == value


class Identity:
    def __init__(self, sim, cfg):
        self.sim = sim
        self.cfg = cfg
        self.name = cfg["name"]
        self.address = cfg["address"]
        self.k6 = sim.k6
        self.c8 = sim.c8
        self.out_dir = sim.out_dir
        self.services = {cls.key: cls(self) for cls in SERVICE_CLASSES}
        self.audio = self.services["audio"]
        self.cursor = self.services["cursor"]
        self._holders = []
        self._triggers = []
        self._timers = []

    def emit(self, service, event, **fields):
        return self.sim.log.emit(self.name, service, event, **fields)

    # --- ports and features -------------------------------------------------------

    def service_port(self, key):
        wire = _SERVICE_KEY.get(key)
        if wire is not None and wire in self.cfg["ports"]:
            return int(self.cfg["ports"][wire])
        return int(self.cfg[key]["port"])

    def port_table(self):
        """The six ports of the port-table reply, as the services really listen on them."""
        table = {}
        for wire, key in PORT_KEYS.items():
            svc = self.services[key]
            table[wire] = svc.port if svc.port is not None else self.service_port(key)
        return table

    def ports_moved(self):
        return any(int(wire) != port for wire, port in self.port_table().items())

    def feature_text(self):
        feature = self.cfg["feature"]
        if feature == "auto":
            value = 1 << 20
            if self.cfg["password"]:
                value |= 1 << 6
            if self.ports_moved():
                value |= 1 << 28
            return "%X" % value
        if isinstance(feature, int):
            return "%X" % feature
        return str(feature)

    def codes(self):
        return {"pin": pin_for(self.address, self.k6), "code8": code8_for(self.address, self.c8)}

    # --- life -----------------------------------------------------------------------

    async def start(self):
        for svc in self.services.values():
            await svc.start()
        for port in self.cfg["hold_ports"]:
            server = await asyncio.start_server(self._held, self.cfg["hold_address"], int(port), reuse_address=True)
            self._holders.append(server)
        self._arm_script()

    async def _held(self, reader, writer):
        self.emit("hold", "connected", port=writer.get_extra_info("sockname")[1])
        try:
            while await reader.read(65536):
                pass
        except ConnectionError:
            pass
        writer.close()

    async def stop(self):
        for t in self._timers:
            t.cancel()
        self._timers.clear()
        self.sim.log.remove_listener(self._on_event)
        for server in self._holders:
            server.close()
        self._holders.clear()
        for svc in reversed(list(self.services.values())):
            try:
                await svc.stop()
            except Exception as e:  # keep stopping the rest
                self.emit(svc.key, "stop_failed", error=str(e))

    def ready_info(self):
        info = {
            "name": self.name,
            "address": self.address,
            "receiver_name": self.cfg["receiver_name"],
            "feature": self.feature_text(),
            "ports": {key: svc.port for key, svc in self.services.items()},
            "listening": {key: svc.listening for key, svc in self.services.items()},
            "audio_control_port": self.audio.control_port,
            "hold_ports": [s.sockets[0].getsockname()[1] for s in self._holders],
        }
        info.update(self.codes())
        return info

    def request_exit(self, reason):
        self.sim.request_quit(reason)

    # --- script ---------------------------------------------------------------------

    def _arm_script(self):
        loop = asyncio.get_running_loop()
        for step in self.cfg["script"]:
            if "on" in step:
                self._triggers.append({"step": step, "left": step.get("times", 1)})
            else:
                delay = step.get("at_ms", 0) / 1000.0
                self._timers.append(loop.call_later(delay, self._run_step, step))
        if self._triggers:
            self.sim.log.add_listener(self._on_event)

    def _on_event(self, record):
        if record.get("identity") != self.name:
            return
        for trig in self._triggers:
            if trig["left"] == 0:
                continue
            pattern = trig["step"]["on"]
            if matches(pattern, record):
                if trig["left"] > 0:
                    trig["left"] -= 1
                delay = trig["step"].get("delay_ms", 0) / 1000.0
                self._timers.append(asyncio.get_running_loop().call_later(delay, self._run_step, trig["step"]))

    def _run_step(self, step):
        asyncio.ensure_future(self._run_step_async(step))

    async def _run_step_async(self, step):
        todo = step["do"] if isinstance(step["do"], list) else [step["do"]]
        for cmd in todo:
            cmd = dict(cmd)
            cmd.setdefault("identity", self.name)
            result = await self.sim.dispatch(cmd)
            self.emit("script", "step", command=cmd, result=result)
