"""Small helpers shared by the protocol modules."""

import json
import time


def text_until_nul(data):
    """Receiver texts are the bytes up to the first zero byte, as UTF-8."""
    cut = data.split(b"\x00", 1)[0]
    return cut.decode("utf-8", errors="replace")


def payload_bytes(item):
    """Bytes of a scripted payload: a text, {"text": ...}, {"hex": ...} or {"json": value}."""
    if item is None:
        return b""
    if isinstance(item, (bytes, bytearray)):
        return bytes(item)
    if isinstance(item, str):
        return item.encode("utf-8")
    if isinstance(item, dict):
        if "hex" in item:
            return bytes.fromhex(item["hex"].replace(" ", ""))
        if "text" in item:
            return item["text"].encode("utf-8")
        if "json" in item:
            return json.dumps(item["json"], ensure_ascii=False).encode("utf-8")
    raise ValueError("not a payload: %r" % (item,))


def body_bytes(value):
    """A reply body given in a scenario: text as it is, any other JSON value serialised."""
    if value is None:
        return b""
    if isinstance(value, str):
        return value.encode("utf-8")
    if isinstance(value, dict) and set(value) <= {"hex", "text"} and value:
        return payload_bytes(value)
    return json.dumps(value, ensure_ascii=False).encode("utf-8")


def canonical_json_line(obj):
    """How the client must write an object on the JSON control channel.

    The indented form (four blanks, keys in ascending order) with every line
    feed removed; the caller appends the one line feed that ends the line.
    """
    return json.dumps(obj, indent=4, sort_keys=True, ensure_ascii=False).replace("\n", "")


def tick_ms():
    """The client's millisecond tick: CLOCK_BOOTTIME truncated to 32 bits."""
    return int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000) & 0xFFFFFFFF


def tick_skew(now, stamp):
    """now - stamp on the 32-bit tick circle, as a signed number of milliseconds."""
    d = (now - stamp) & 0xFFFFFFFF
    return d - (1 << 32) if d >= (1 << 31) else d


def nal_units(stream):
    """(nal type, offset of the start code) of every NAL unit in an Annex-B byte stream."""
    units = []
    n = len(stream)
    i = 0
    while True:
        # The search runs in C: this is called for every video packet.
        p = stream.find(b"\x00\x00\x01", i)
        if p < 0:
            return units
        if p + 3 < n:
            # A zero byte before it that no earlier unit took makes it the 4-byte start code.
            units.append((stream[p + 3] & 0x1F, p - 1 if p > i and stream[p - 1] == 0 else p))
        i = p + 3


def hexdump(data, limit=64):
    data = bytes(data)
    return data[:limit].hex() + ("..." if len(data) > limit else "")
