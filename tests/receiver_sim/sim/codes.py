"""The receiver's two address codes: the 6-digit PIN and the 8-letter code.

A receiver shows them on its screen so that a user can type a code instead of
an address. The PIN carries the last two octets: K6 - PIN = c * 256 + d. The
8-letter code is a base-26 number V ('A' = 0, most significant first) with
address = (-V - C8) mod 2^32. Both constants are settings shared with the
client ("codes/k6", "codes/c8" in its settings.ini).
"""

import configparser
import os
import re

DEFAULT_K6 = 842150
DEFAULT_C8 = 2654435769

_MOD = 1 << 32


def ip_number(address):
    parts = [int(p) for p in address.split(".")]
    if len(parts) != 4 or any(p < 0 or p > 255 for p in parts):
        raise ValueError("not a dotted IPv4 address: %r" % address)
    return (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]


def number_ip(n):
    return "%d.%d.%d.%d" % ((n >> 24) & 255, (n >> 16) & 255, (n >> 8) & 255, n & 255)


def pin_for(address, k6=DEFAULT_K6):
    """The receiver's 6-digit PIN, or None when K6 leaves no valid one for the address."""
    p = k6 - (ip_number(address) & 0xFFFF)
    if p < 0 or p > 999999:
        return None
    return "%06d" % p


def code8_for(address, c8=DEFAULT_C8, high=0):
    """An 8-letter code of the address; `high` (0..47) picks one of its spellings."""
    v = ((-ip_number(address) - c8) % _MOD) + high * _MOD
    letters = []
    for _ in range(8):
        letters.append(chr(ord("A") + v % 26))
        v //= 26
    return "".join(reversed(letters))


def code8_to_ip(code, c8=DEFAULT_C8):
    v = 0
    for ch in code:
        v = v * 26 + (ord(ch) - ord("A"))
    return number_ip((-v - c8) % _MOD)


def check_secret(text, address, password, k6=DEFAULT_K6, c8=DEFAULT_C8):
    """What the typed text proves: "password", "pin", "code8", or None (refused).

    The password is compared in upper case, as the receiver shows and the
    client sends it; a code counts only when it stands for this receiver's
    own address.
    """
    if password is not None and password != "" and text.upper() == str(password).upper():
        return "password"
    if re.fullmatch(r"[0-9]{6}", text):
        if k6 - int(text) == (ip_number(address) & 0xFFFF):
            return "pin"
    if re.fullmatch(r"[A-Za-z]{8}", text):
        if code8_to_ip(text.upper(), c8) == address:
            return "code8"
    return None


def client_settings_path():
    """The client's settings.ini in its data folder (Qt's DataLocation of "TaveloClient")."""
    base = os.environ.get("XDG_DATA_HOME") or os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(base, "TaveloClient", "settings.ini")


def read_constants(path):
    """(k6, c8) from a Qt INI file's [codes] group; missing values keep their defaults."""
    k6, c8 = DEFAULT_K6, DEFAULT_C8
    if not path or not os.path.exists(path):
        return k6, c8
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    try:
        parser.read(path, encoding="utf-8")
    except configparser.Error:
        return k6, c8
    if parser.has_section("codes"):
        try:
            k6 = int(parser.get("codes", "k6", fallback=str(k6)))
            c8 = int(parser.get("codes", "c8", fallback=str(c8)))
        except ValueError:
            pass
    return k6, c8
