#!/usr/bin/env python3
"""Writes KanaOnly.ttf: a TrueType face with a few kana and no Latin letters, the kind of CJK
face some systems offer for Japanese text; and KanaOnlyOther.ttf, the same family from another
foundry. Run it again only when the faces have to change."""
import struct
import sys

FAMILY = "Quillmar Test Kana"
UPEM = 1000
# The characters the face has: a space and a few hiragana, each a filled box of its own width.
CHARS = [0x20, 0x3042, 0x3044, 0x3046, 0x3048, 0x304A]


def box_glyph(x0, y0, x1, y1):
    flags = bytes([0x01] * 4)  # on curve, every coordinate a 16-bit delta
    xs = [x0, x1 - x0, 0, x0 - x1]
    ys = [y0, 0, y1 - y0, 0]
    data = struct.pack(">hhhhh", 1, x0, y0, x1, y1) + struct.pack(">HH", 3, 0) + flags
    data += b"".join(struct.pack(">h", v) for v in xs) + b"".join(struct.pack(">h", v) for v in ys)
    return data + b"\0" * (-len(data) % 4)


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def write(out, vendor):
    glyphs = [box_glyph(100, 0, 500, 700), b""] + [box_glyph(80, -80, 920, 800)] * (len(CHARS) - 1)
    advances = [600, 500] + [1000] * (len(CHARS) - 1)
    glyf, offsets = b"", []
    for g in glyphs:
        offsets.append(len(glyf) // 2)
        glyf += g
    offsets.append(len(glyf) // 2)
    loca = b"".join(struct.pack(">H", o) for o in offsets)
    n = len(glyphs)

    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UPEM, 0, 0,
                       0, -80, 920, 800, 0, 8, 2, 0, 0)
    hhea = struct.pack(">IhhhHhhhhhh4hhH", 0x00010000, 800, -200, 0, 1000, 0, 0, 920, 1, 0, 0, 0, 0, 0, 0, 0, n)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, n, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = b"".join(struct.pack(">Hh", a, 0) for a in advances)
    # OS/2 version 4: the Japanese code page (bit 17) and the kana block (bit 49) are declared.
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 4, 800, 400, 5, 0, 650, 700, 0, 140, 650, 700, 0, 480, 50, 250, 0)
    os2 += bytes(10)  # panose
    os2 += struct.pack(">IIII", 0, 1 << (49 - 32), 0, 0) + vendor
    os2 += struct.pack(">HHHhhhHH", 0x40, 0x20, 0x304A, 800, -200, 0, 800, 200)
    os2 += struct.pack(">II", 1 << 17, 0) + struct.pack(">hhHHH", 0, 700, 0, 0x20, 0)

    # cmap format 4: one segment per character, then the closing segment.
    ends = CHARS + [0xFFFF]
    seg = len(ends)
    search = 2 ** (seg.bit_length() - 1) * 2
    body = b"".join(struct.pack(">H", c) for c in ends) + b"\0\0"
    body += b"".join(struct.pack(">H", c) for c in ends)
    deltas = [(i + 1 - c) & 0xFFFF for i, c in enumerate(CHARS)] + [1]
    body += b"".join(struct.pack(">H", d) for d in deltas) + b"\0\0" * seg
    sub = struct.pack(">HHH", 4, 14 + len(body), 0) + struct.pack(">HHHH", seg * 2, search, seg.bit_length() - 1,
                                                              seg * 2 - search) + body
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub

    names = {1: FAMILY, 2: "Regular", 4: FAMILY, 6: FAMILY.replace(" ", "") + "-Regular"}
    strings, records = b"", b""
    for nid, text in names.items():
        raw = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, nid, len(raw), len(strings))
        strings += raw
    name = struct.pack(">HHH", 0, len(names), 6 + len(records)) + records + strings
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)

    tables = {b"OS/2": os2, b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"loca": loca, b"maxp": maxp, b"name": name, b"post": post}
    count = len(tables)
    power = 2 ** (count.bit_length() - 1)
    font = struct.pack(">IHHHH", 0x00010000, count, power * 16, count.bit_length() - 1, count * 16 - power * 16)
    offset = 12 + 16 * count
    directory, data = b"", b""
    for tag in sorted(tables):
        t = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(t), offset + len(data), len(t))
        data += t + b"\0" * (-len(t) % 4)
    font += directory + data
    adjust = (0xB1B0AFBA - checksum(font)) & 0xFFFFFFFF
    head_at = offset + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in sorted(tables) if t < b"head")
    font = font[:head_at + 8] + struct.pack(">I", adjust) + font[head_at + 12:]
    with open(out, "wb") as f:
        f.write(font)


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    write(folder + "/KanaOnly.ttf", b"QMTK")
    write(folder + "/KanaOnlyOther.ttf", b"QMTL")
