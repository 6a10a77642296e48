"""Scenario configuration: defaults, merging and validation.

A scenario is a JSON object with top-level settings and a list of
"identities"; each identity is merged over IDENTITY_DEFAULTS. Unknown keys are
refused so that a typo in a scenario fails loudly instead of being ignored.
The keys listed in FREE_FORM hold arbitrary JSON (reply bodies, messages).
"""

import copy
import json

TOP_DEFAULTS = {
    "k6": None,              # None: the client's settings.ini, else 842150
    "c8": None,              # None: the client's settings.ini, else 2654435769
    "settings_ini": None,    # path of the client's settings.ini to read k6/c8 from
    "events": "-",           # event log file, "-" for standard output
    "out_dir": None,         # where streams and fetched files go (None: a temp folder removed at exit)
    "control": "127.0.0.1:0",  # control socket (port 0: any free port, reported when ready)
    "stdin": True,           # also take control commands from standard input
    "process_name": None,    # name this process shows in /proc/<pid>/comm
    "hold_lock": None,       # file held with an exclusive flock while running (a program's marker)
    "identities": [],
}

# The wire keys of the port table reply and the service that each one names.
PORT_KEYS = {
    "51030": "video",
    "51040": "rtsp",
    "51060": "heartbeat",
    "52020": "remote_input",
    "52030": "mirror_state",
    "57395": "json",
}

IDENTITY_DEFAULTS = {
    "name": "r1",                 # label in the event log and in control commands
    "address": "127.0.0.2",       # every service of the identity binds this address
    "receiver_name": "Tavelo Sim",  # display name (discovery, getServerInfo)
    "feature": "auto",            # hex text as sent; "auto": bit 20, +6 with a password, +28 with moved ports
    "password": None,
    "ports": {},                  # {"51040": 6001, ...}: move services off their default ports
    "hold_ports": [],             # extra TCP ports held open (local receiver program)
    "hold_address": "0.0.0.0",
    "script": [],                 # timed and event-triggered control commands
    "discovery": {
        "enabled": True,
        "address": None,          # None: the identity's address
        "port": 48689,
        "listen": None,           # addresses that receive the broadcast probe (None: see discovery.py)
        "model": "TaveloBox880Max",
        "fields": 6,              # number of ':'-separated fields in the reply
        "feature_key": "feature",
        "variant": None,          # None, "no_equals", "double_equals", "nul_inside", "twice"
        "raw": None,              # exact reply text (or {"hex": ...}) instead of a built one
        "delay_ms": 0,
        "silent": False,          # record probes, send nothing
        # The answer to a snapshot request ("getScreenCap"): a JPEG of one colour (or the file
        # `file`, or with `bomb` [w, h] a tiny PNG of w x h black pixels), split into
        # `datagrams` picture datagrams with the 44-byte header.
        "snapshot": {"answer": True, "width": 320, "height": 180, "color": [0, 128, 255],
                     "datagrams": 3, "file": None, "bomb": None},
    },
    "command": {
        "enabled": True,
        "address": None,
        "port": 8121,
        "mode": "normal",         # "normal", "refuse", "silent" (accept, log, never answer), "close",
                                  # "never_read", "unaccepted" (never completes a connection)
        "idle_ms": 150,           # a request without its closing empty line counts as complete after this
        "read_pace": None,        # a slow reader: {"bytes": n, "pause_ms": t} takes n bytes a read, t ms apart
        "passwordconfig": {"reply": "auto", "delay_ms": 0},  # reply None: no answer
        "serverinfo": {"variant": None, "raw": None, "delay_ms": 0, "split_ms": 300},
        "listenedport": {"has_changed": "auto", "as_strings": False, "raw": None, "delay_ms": 0},
        "checkpassword": {
            "variant": None,      # None, "split", "nul", "close", "silent"
            "delay_ms": 0,
            "split_ms": 300,
            "success_text": "success",
            "fail_text": "fail",
        },
        "keepalive": {"mode": "answer", "answer_count": None, "reply": "ok"},  # mode: answer, silent, close
        "fetch": {"enabled": True, "method": "GET", "host": None, "delay_ms": 0, "timeout_ms": 5000,
                  "range": None,    # e.g. "bytes=10-19": sent as the "Range" header
                  "source": None,   # the fetch's own address (None: the identity's address)
                  "path": None},    # the path on the request line (None: the one announced)
        "exit_on_stop": False,    # {"stopRunning":...} ends the whole simulator (local receiver program)
        "exit_delay_ms": 0,       # with exit_on_stop: how long the program takes to quit
    },
    "heartbeat": {
        "enabled": True,
        "address": None,
        "port": 51060,
        "mode": "normal",         # "normal", "refuse", "silent", "late", "close", "endless"
        "endless": "length",      # mode "endless": "length", "header" or "first_line" (see hostile.py)
        "late_ms": 1500,
        "answer_count": None,     # answer this many requests, then stay silent
        "body": None,             # body of every reply (a JSON value is serialised)
    },
    "json": {
        "enabled": True,
        "address": None,
        "port": 57395,
        "mode": "normal",         # "normal", "refuse", "silent", "close", "never_read" (never reads a byte),
                                  # "unaccepted"
        "hello_reply": True,      # answer "reportClientInfo" with {"replyClientInfo":"N"}
        "hello_delay_ms": 0,
        "after_hello": [{"castMode": 1}, {"mirrorMode": 1}],
        "answer_heartbeat": True,
        "heartbeat_answer_count": None,
        "cast_request": {"reply": 1, "delay_ms": 200},  # reply None: never answer
        "cast_request_by_kind": {},  # {"7": {"reply": 0}, ...}
        "exit_fullscreen_reply": True,
        "check_format": True,
    },
    "mirror_state": {
        "enabled": True,
        "address": None,
        "port": 52030,
        "mode": "normal",
        "stop_after_ms": None,    # send "STOP_MIRROR" this long after the client connects
    },
    "rtsp": {
        "enabled": True,
        "address": None,
        "port": 51040,
        "mode": "normal",
        "video_reply": {"casting_win_width": "1920", "casting_win_height": "1080",
                        "Framerate": "30", "feature": "1"},  # None: empty body; "exploding": see hostile.py
        "audio_reply": {"dataPort": "auto", "controlPort": "auto", "mousePort": "auto"},  # None: empty body
        "setup_mode": "answer",   # "answer", "silent", "split" (head and body apart), "close"
        "split_ms": 300,
        "options_mode": "answer",  # "answer", "silent", "close", "endless"
        "endless": "length",      # options_mode "endless": "length", "header" or "first_line"
        "options_answer_count": None,
        "options_body": None,     # body of every OPTIONS reply; pushes queue one-off bodies
        "teardown_reply": True,
    },
    "video": {
        "enabled": True,
        "address": None,
        "port": 51030,
        "mode": "normal",
        "log_packets": False,
        "max_payload": 8388608,
        "tick_tolerance_ms": 5000,
    },
    "audio": {
        "enabled": True,
        "address": None,
        "port": 0,                # data port named in the audio SETUP reply (0: any free port)
        "control_port": 0,        # control port named in the reply (bound, never used by the client)
        "log_packets": False,
        "tick_tolerance_ms": 5000,
    },
    "cursor": {
        "enabled": True,
        "address": None,
        "port": 51050,
        "log_packets": False,
        "min_interval_ms": 10,
    },
    "mirror_sender": {
        "enabled": True,
        "on_preview": True,       # start on "DEDerivoStart", stop on "DEDerivoStop" (command port)
        "address": None,          # source address (None: the identity's)
        "target": None,           # the client's receiver (None: who sent DEDerivoStart, else 127.0.0.1)
        "rtsp_port": 51040,
        "video_port": None,       # None: the dataPort of the video SETUP reply
        "video_file": None,       # Annex-B H.264 (None: no video packets)
        "fps": 25,
        "loop": True,
        "audio": True,            # SETUP of the sound stream
        "audio_file": None,       # raw AAC-ELD frames with "<file>.lengths" (None: no datagrams)
        "challenge": False,       # OPTIONS with an Apple-Challenge first
        "teardown_type": 119,     # stream type of the TEARDOWN that ends a session (0: none)
    },
    "remote_input": {
        "enabled": True,
        "address": None,
        "port": 52020,
        "mode": "normal",
        "on_connect": [],         # input messages sent when the client connects
    },
}

FREE_FORM = {
    ("ports",), ("hold_ports",), ("script",),
    ("discovery", "raw"), ("discovery", "listen"), ("discovery", "snapshot", "color"),
    ("command", "passwordconfig", "reply"), ("command", "serverinfo", "raw"),
    ("command", "listenedport", "raw"), ("command", "listenedport", "has_changed"),
    ("heartbeat", "body"),
    ("json", "after_hello"), ("json", "cast_request_by_kind"), ("json", "cast_request", "reply"),
    ("rtsp", "video_reply"), ("rtsp", "audio_reply"), ("rtsp", "options_body"),
    ("remote_input", "on_connect"),
}


class ConfigError(Exception):
    pass


def merge(defaults, override, path=()):
    """Defaults with `override` laid over them; refuses keys that the defaults lack."""
    if not isinstance(override, dict):
        raise ConfigError("%s: expected an object" % (".".join(path) or "scenario"))
    result = copy.deepcopy(defaults)
    for key, value in override.items():
        sub = path + (key,)
        if key not in defaults:
            raise ConfigError("unknown setting %s" % ".".join(sub))
        if sub in FREE_FORM or not isinstance(defaults[key], dict):
            result[key] = copy.deepcopy(value)
        else:
            result[key] = merge(defaults[key], value, sub)
    return result


def identity_config(override):
    return merge(IDENTITY_DEFAULTS, override)


def top_config(scenario):
    cfg = merge(TOP_DEFAULTS, {k: v for k, v in scenario.items() if k != "identities"})
    cfg["identities"] = [identity_config(i) for i in scenario.get("identities", [])]
    names = [i["name"] for i in cfg["identities"]]
    if len(set(names)) != len(names):
        raise ConfigError("identity names must be unique: %s" % names)
    for ident in cfg["identities"]:
        for key in ident["ports"]:
            if key not in PORT_KEYS:
                raise ConfigError("identity %s: unknown port key %r (one of %s)"
                                  % (ident["name"], key, ", ".join(PORT_KEYS)))
    return cfg


def parse_value(text):
    """A command-line value: JSON when it parses, else the text itself."""
    try:
        return json.loads(text)
    except ValueError:
        return text


def get_path(cfg, path):
    node = cfg
    for part in path.split("."):
        if not isinstance(node, dict) or part not in node:
            raise ConfigError("no setting %s" % path)
        node = node[part]
    return node


def set_path(cfg, path, value, defaults=IDENTITY_DEFAULTS):
    """Sets one dotted setting; the path must name a known setting."""
    parts = path.split(".")
    node, dnode = cfg, defaults
    for i, part in enumerate(parts[:-1]):
        if not isinstance(node, dict) or part not in node:
            raise ConfigError("no setting %s" % path)
        node = node[part]
        dnode = dnode.get(part) if isinstance(dnode, dict) else None
        if tuple(parts[: i + 1]) in FREE_FORM:
            dnode = None
    last = parts[-1]
    if not isinstance(node, dict) or (dnode is not None and last not in dnode and last not in node):
        raise ConfigError("no setting %s" % path)
    node[last] = copy.deepcopy(value)
