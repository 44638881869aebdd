#!/usr/bin/env python3
"""Writes the tests' two symbol faces, a space and one box serving every code in each.
SymbolOnly.ttf is in the symbol encoding alone, the kind some desktops name for "Symbol": its bytes
32-126 and 160-255 under the Microsoft symbol cmap (at U+F020 and up). UnicodeSymbols.ttf is the
other kind a desktop names for it, a Unicode face of Latin and Greek letters; it lies outside the
tests' font folder, for the tests that install a font while the program runs. The paths are under
tests/support (or the folder given). Run it again only when a face has to change."""
import os
import struct
import sys

UPEM = 1000
SPACE, BOX = 1, 2
# Family, cmap encoding (0 symbol, 1 Unicode), the code runs and what the cmap adds to them, and the
# OS/2 code-page bits (31 symbol; 0 Latin 1, 3 Greek).
FACES = {
    "fonts/SymbolOnly.ttf": ("Quillmar Test Symbols", 0, [(0x20, 0x7E), (0xA0, 0xFF)], 0xF000, 1 << 31),
    "fonts_later/UnicodeSymbols.ttf": ("Quillmar Test Unicode Symbols", 1, [(0x20, 0x7E), (0xA0, 0xFF), (0x391, 0x3C9)],
                                       0, (1 << 0) | (1 << 3)),
}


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


def cmap_format4(code_runs, base):
    """One segment per run (the codes plus Base) reading its glyphs from the glyph array, then the
    closing segment."""
    runs = [(first + base, last + base) for first, last in code_runs]
    seg = len(runs) + 1
    search = 2 ** (seg.bit_length() - 1) * 2
    ends = [last for _, last in runs] + [0xFFFF]
    starts = [first for first, _ in runs] + [0xFFFF]
    glyph_ids, range_offsets = [], []
    for i, (first, last) in enumerate(runs):
        # The offset counts from this segment's own idRangeOffset word to its first glyph id.
        range_offsets.append(2 * (seg - i) + 2 * len(glyph_ids))
        glyph_ids += [SPACE if c - base == 0x20 else BOX for c in range(first, last + 1)]
    range_offsets.append(0)
    body = b"".join(struct.pack(">H", c) for c in ends) + b"\0\0"
    body += b"".join(struct.pack(">H", c) for c in starts)
    body += b"\0\0" * (seg - 1) + struct.pack(">H", 1)  # idDelta; the closing segment maps to glyph 0
    body += b"".join(struct.pack(">H", o) for o in range_offsets)
    body += b"".join(struct.pack(">H", g) for g in glyph_ids)
    return struct.pack(">HHH", 4, 14 + len(body), 0) + struct.pack(">HHHH", seg * 2, search, seg.bit_length() - 1,
                                                                seg * 2 - search) + body


def write(out, family, encoding, code_runs, base, code_pages):
    glyphs = [box_glyph(100, 0, 500, 700), b"", box_glyph(60, 0, 540, 700)]
    advances = [600, 250, 600]
    glyf, offsets = b"", []
    for g in glyphs:
        offsets.append(len(glyf) // 2)
        glyf += g
    offsets.append(len(glyf) // 2)
    loca = b"".join(struct.pack(">H", o) for o in offsets)
    n = len(glyphs)

    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UPEM, 0, 0,
                       0, 0, 700, 700, 0, 8, 2, 0, 0)
    hhea = struct.pack(">IhhhHhhhhhh4hhH", 0x00010000, 800, -200, 0, 700, 0, 0, 700, 1, 0, 0, 0, 0, 0, 0, 0, n)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, n, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = b"".join(struct.pack(">Hh", a, 0) for a in advances)
    # OS/2 version 4: the symbol character set (code page bit 31).
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 4, 500, 400, 5, 0, 650, 700, 0, 140, 650, 700, 0, 480, 50, 250, 0)
    os2 += bytes([5] + [0] * 9)  # panose: a decorative face
    os2 += struct.pack(">IIII", 1, 0, 0, 0) + b"QMTS"
    last_code = code_runs[-1][1] + base
    os2 += struct.pack(">HHHhhhHH", 0x40, 0x20, last_code, 800, -200, 0, 800, 200)
    os2 += struct.pack(">II", code_pages, 0) + struct.pack(">hhHHH", 0, 700, 0, 0x20, 0)

    cmap = struct.pack(">HHHHI", 0, 1, 3, encoding, 12) + cmap_format4(code_runs, base)

    names = {1: family, 2: "Regular", 4: family, 6: family.replace(" ", "") + "-Regular"}
    strings, records = b"", b""
    for nid, text in names.items():
        raw = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, encoding, 0x409, nid, len(raw), len(strings))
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
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for file, face in FACES.items():
        write(folder + "/" + file, *face)
