"""Cuts an Annex-B H.264 file into what a mirroring sender puts on the wire:
codec configurations (SPS and PPS) and access units (one encoded picture
each, from its first start code)."""

from .wire import nal_units

VCL = (1, 5)
CONFIG = (7, 8)


def _first_mb_is_zero(nal, header_at):
    # first_mb_in_slice is the first Exp-Golomb number after the NAL header; 0 is the single bit 1.
    return header_at + 1 < len(nal) and nal[header_at + 1] & 0x80 != 0


def packets(stream):
    """[(kind, payload)] with kind "config" or "frame", in stream order. A
    configuration is sent when SPS/PPS appear and differ from the last one."""
    units = nal_units(stream)
    out = []
    config = b""
    last_config = None
    au = b""
    au_has_picture = False

    def flush_au():
        nonlocal au, au_has_picture
        if au_has_picture:
            out.append(("frame", au))
        au, au_has_picture = b"", False

    for i, (kind, start) in enumerate(units):
        end = units[i + 1][1] if i + 1 < len(units) else len(stream)
        nal = stream[start:end]
        header_at = 4 if nal.startswith(b"\x00\x00\x00\x01") else 3
        if kind in CONFIG:
            flush_au()
            config += nal
            continue
        if config:
            if config != last_config:
                out.append(("config", config))
                last_config = config
            config = b""
        if kind in VCL:
            if au_has_picture and _first_mb_is_zero(nal, header_at):
                flush_au()
            au += nal
            au_has_picture = True
        else:
            # SEI, access unit delimiters and the like open the next picture.
            if au_has_picture:
                flush_au()
            au += nal
    flush_au()
    return out
