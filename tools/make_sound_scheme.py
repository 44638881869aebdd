#!/usr/bin/env python3
"""Makes the program's own sound scheme: short tones synthesised here, each stored as a
zlib-compressed RIFF wave in a data-plugin container of the sound-scheme kind.

usage: make_sound_scheme.py OUTPUT.qsn
"""
import math
import struct
import sys
import zlib

RATE = 22050
KIND_SOUND_SCHEME = 0xAFE54C04

# event name -> list of (frequency in Hz, milliseconds); 0 Hz is a rest.
SOUNDS = {
    "START": [(523, 70), (659, 70), (784, 120)],
    "EXIT": [(784, 70), (659, 70), (523, 140)],
    "WARNINGMSG": [(440, 90), (0, 30), (440, 90)],
    "ERRORMSG": [(330, 110), (262, 160)],
    "INFORMATIONMSG": [(880, 90)],
    "CONFIRMATIONMSG": [(660, 70), (880, 90)],
    "NEWDOC": [(698, 60)],
    "OPENDOC": [(587, 50), (784, 70)],
    "CLOSEDOC": [(784, 50), (587, 70)],
    "SAVEDOC": [(523, 50), (784, 80)],
    "AUTOSAVE": [(1047, 40)],
    "PRINTDOC": [(494, 60), (0, 20), (494, 60)],
    "TEXTFOUND": [(988, 50)],
    "MISSPELLEDWORD": [(370, 80)],
    "UNDO": [(622, 45)],
    "REDO": [(740, 45)],
    "TYPE_CAPS_NUM_LOCK_WARNING": [(1175, 60), (0, 40), (1175, 60)],
    "TYPE_ENDOFLINE_WARNING": [(1319, 50)],
}


def tone(parts):
    """16-bit mono samples of the notes, each with a short fade in and out against clicks."""
    out = bytearray()
    for freq, ms in parts:
        n = RATE * ms // 1000
        fade = max(1, min(n // 4, RATE // 200))
        for i in range(n):
            env = min(1.0, i / fade, (n - 1 - i) / fade)
            v = 0.35 * env * math.sin(2 * math.pi * freq * i / RATE) if freq else 0.0
            out += struct.pack("<h", int(v * 32767))
    return bytes(out)


def wave_file(samples):
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def element(name, payload, kind=0):
    name = name.encode("ascii")
    return struct.pack("<iBB", 2 + len(name) + len(payload), kind, len(name)) + name + payload


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    body = element("AUTHORINFO", b"Quillmar standard sounds||Tones made for this program")
    for event, parts in SOUNDS.items():
        inner = element("EVENT", event.encode("ascii")) + element("WAVE", zlib.compress(wave_file(tone(parts)), 9))
        body += element("SOUND", inner)
    with open(sys.argv[1], "wb") as f:
        f.write(struct.pack("<I", KIND_SOUND_SCHEME) + body)


if __name__ == "__main__":
    main()
