"""Starts the receiver simulator as a child process and talks to it.

    with SimProcess(scenario={...}) as sim:
        sim.command("push", identity="r1", service="json", message={"castMode": 2})
        sim.wait_event(service="json", event="hello")
        assert not sim.violations()

Used by the simulator's self-tests; any Python test can use it the same way.
"""

import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "receiver_sim.py")


def matches(pattern, value):
    if isinstance(pattern, dict):
        return isinstance(value, dict) and all(k in value and matches(v, value[k]) for k, v in pattern.items())
    return pattern == value


class SimProcess:
    def __init__(self, scenario=None, args=(), out_dir=None, ready_timeout=10.0):
        self._tmp = tempfile.TemporaryDirectory(prefix="receiver-sim-test-")
        self.out_dir = out_dir or self._tmp.name
        cmd = [sys.executable, SCRIPT, "--no-stdin", "--events", "-", "--out-dir", self.out_dir]
        if scenario is not None:
            path = os.path.join(self._tmp.name, "scenario.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(scenario, f)
            cmd += ["--scenario", path]
        cmd += list(args)
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self._events = []
        self._cond = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self._control = None
        ready = self.wait_event(timeout=ready_timeout, service="sim", event="ready", since=0)
        self.ready = ready
        self.identities = {i["name"]: i for i in ready["identities"]}

    def _read(self):
        for line in self.proc.stdout:
            try:
                record = json.loads(line)
            except ValueError:
                record = {"service": "sim", "event": "unparsable", "line": line.decode("utf-8", "replace")}
            with self._cond:
                self._events.append(record)
                self._cond.notify_all()
        with self._cond:
            self._events.append({"service": "sim", "event": "stdout_closed"})
            self._cond.notify_all()

    # --- events ---------------------------------------------------------------------

    def events(self, since=0, **pattern):
        with self._cond:
            return [e for e in self._events[since:] if matches(pattern, e)]

    def mark(self):
        """An index into the event list: wait_event(since=...) then looks only at later events.
        It syncs first, so events the simulator logged before this call fall before the mark."""
        if self.proc.poll() is None and getattr(self, "ready", None) is not None:
            self.sync()
        with self._cond:
            return len(self._events)

    def wait_event(self, timeout=5.0, since=0, **pattern):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for e in self._events[since:]:
                    if matches(pattern, e):
                        return e
                    if e.get("event") == "stdout_closed":
                        raise AssertionError("simulator ended while waiting for %r; stderr: %s"
                                             % (pattern, self.stderr()))
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no event %r within %.1f s; last events: %s"
                                         % (pattern, timeout, json.dumps(self._events[-8:], ensure_ascii=False)))
                self._cond.wait(left)

    def wait_count(self, count, timeout=5.0, since=0, **pattern):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                found = [e for e in self._events[since:] if matches(pattern, e)]
                if len(found) >= count:
                    return found
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("%d of %d events %r within %.1f s" % (len(found), count, pattern, timeout))
                self._cond.wait(left)

    def sync(self):
        """Waits until every event the simulator logged before this call has been read."""
        self._syncs = getattr(self, "_syncs", 0) + 1
        token = "sync-%d" % self._syncs
        self.command("mark", text=token)
        self.wait_event(event="mark", text=token, since=0)

    def violations(self, since=0, sync=True, **pattern):
        """The violations logged since `since` (after a sync, so none is still on its way),
        and the simulator's own internal errors, so that no test passes over a broken check."""
        if sync and self.proc.poll() is None:
            self.sync()
        return (self.events(since=since, event="violation", **pattern)
                + self.events(since=since, event="internal_error", **pattern))

    # --- control --------------------------------------------------------------------

    def command(self, cmd, **args):
        if self._control is None:
            host, port = self.ready["control"].rsplit(":", 1)
            self._control = socket.create_connection((host, int(port)), timeout=10)
            self._control_file = self._control.makefile("rb")
        args["cmd"] = cmd
        self._control.sendall((json.dumps(args) + "\n").encode("utf-8"))
        reply = json.loads(self._control_file.readline())
        return reply

    def port(self, service, identity=None):
        ident = self.identities[identity] if identity else next(iter(self.identities.values()))
        return ident["ports"][service]

    def stderr(self):
        if self.proc.poll() is None:
            return "(still running)"
        return self.proc.stderr.read().decode("utf-8", "replace")

    def close(self, timeout=10):
        if self.proc.poll() is None:
            try:
                self.command("quit")
            except OSError:
                self.proc.terminate()
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self._control is not None:
            self._control.close()
            self._control_file.close()
        self._reader.join(2)
        self.proc.stdout.close()
        self.proc.stderr.close()
        self._tmp.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
