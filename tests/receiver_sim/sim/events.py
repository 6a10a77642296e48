"""The event log: one JSON object per line, written as things happen.

Every record carries "time" (seconds since the simulator started),
"identity" (the simulated receiver's label, or null), "service" and "event".
A broken rule of a protocol is logged as event "violation" with "check" (a
short name of the rule) and "detail"; tests assert that a correct client
leaves none.
"""

import base64
import json
import time


def _jsonable(value):
    if isinstance(value, (bytes, bytearray)):
        return value.hex()
    if isinstance(value, set):
        return sorted(value)
    return str(value)


class EventLog:
    def __init__(self, stream):
        self._stream = stream
        self._t0 = time.monotonic()
        self._listeners = []

    def add_listener(self, fn):
        self._listeners.append(fn)

    def remove_listener(self, fn):
        if fn in self._listeners:
            self._listeners.remove(fn)

    def emit(self, identity, service, event, **fields):
        record = {
            "time": round(time.monotonic() - self._t0, 4),
            "identity": identity,
            "service": service,
            "event": event,
        }
        record.update(fields)
        line = json.dumps(record, ensure_ascii=False, default=_jsonable)
        if self._stream is not None:
            try:
                self._stream.write(line + "\n")
                self._stream.flush()
            except (BrokenPipeError, ValueError):
                # The reader went away; keep serving, the listeners still see events.
                self._stream = None
        for fn in list(self._listeners):
            fn(record)
        return record


def plist_to_jsonable(value):
    """A decoded property list as JSON: data becomes {"data": base64, "text": utf-8 or null}."""
    if isinstance(value, dict):
        return {k: plist_to_jsonable(v) for k, v in value.items()}
    if isinstance(value, list):
        return [plist_to_jsonable(v) for v in value]
    if isinstance(value, (bytes, bytearray)):
        try:
            text = bytes(value).decode("utf-8")
        except UnicodeDecodeError:
            text = None
        return {"data": base64.b64encode(bytes(value)).decode("ascii"), "text": text}
    if hasattr(value, "isoformat"):
        return value.isoformat()
    return value


def plist_type(value):
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, int):
        return "integer"
    if isinstance(value, float):
        return "real"
    if isinstance(value, str):
        return "string"
    if isinstance(value, (bytes, bytearray)):
        return "data"
    if isinstance(value, dict):
        return "dict"
    if isinstance(value, list):
        return "array"
    return type(value).__name__
