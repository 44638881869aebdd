#!/usr/bin/env python3
"""Writes Codings.qcc, the program's table of text code pages.

Conversion tables come from the code pages' published character mappings (Python's codecs).
Detection weights come from approximate letter frequencies of the languages that use each page
(percent of all letters, from published letter-frequency counts, rounded): the weight of a byte
grows with the logarithm of how often its character occurs among the non-ASCII letters of those
languages, so the score of a page is close to the log-likelihood of the text's upper bytes.
ASCII letters get the same weights in every page of a Latin script (so they cancel between
those pages) and none in the Cyrillic and Greek pages: a text made mostly of ASCII letters is
unlikely to be Cyrillic or Greek.

Run: python3 make_codings.py > Codings.qcc
"""
import math
import sys

UPPER_SHARE = 0.08      # capitals relative to the small letter
PUNCT = 0.05            # typographic punctuation, percent of letters
SCALE, OFFSET = 22.0, 10.0

RU = "о10.97 е8.45 а8.01 и7.35 н6.70 т6.26 с5.47 р4.73 в4.54 л4.40 к3.49 м3.21 д2.98 п2.81 у2.62 я2.01 ы1.90 ь1.74 г1.70 з1.65 б1.59 ч1.44 й1.21 х0.97 ж0.94 ш0.73 ю0.64 ц0.48 щ0.36 э0.32 ф0.26 ъ0.04 ё0.04"
UK = "о9.3 а8.4 н6.8 и6.1 і5.8 в5.4 т5.1 е4.9 р4.7 с4.2 к4.0 л3.6 у3.5 д3.4 м3.1 п2.9 я2.4 з2.3 ь1.7 б1.6 г1.4 ч1.4 х1.2 й1.2 ц1.0 ж0.9 ї0.8 ш0.8 ю0.7 є0.6 щ0.5 ф0.3 ґ0.02"
BG = "а9.4 о8.7 е8.2 и7.7 н7.6 т7.3 р5.1 с4.6 в4.2 л3.9 к3.6 д3.3 п3.0 м2.8 ъ2.5 з2.0 я2.0 у1.9 г1.6 б1.4 ч1.3 й0.9 ж0.8 ц0.8 х0.6 ш0.5 щ0.4 ю0.2 ф0.2 ь0.05"
BE = "а11.0 н6.2 о5.9 і5.8 ы5.0 е4.8 р4.5 с4.3 т3.8 л3.6 к3.5 в3.4 я3.0 у3.0 д3.0 м3.0 п2.8 ц2.5 з2.0 й1.8 ў1.6 ь1.6 б1.6 г1.5 ч1.4 х1.0 ж0.8 ш0.8 ё0.8 э0.5 ю0.4 ф0.2"
SR = "а11.5 и9.8 о9.0 е8.6 н5.4 р4.8 с4.8 т4.5 ј4.5 у4.2 д3.6 к3.6 в3.4 м3.2 л3.0 п2.9 з1.6 г1.6 б1.5 ч1.0 ш0.9 ћ0.9 ц0.7 њ0.6 ж0.6 х0.4 љ0.4 ф0.3 ђ0.2 џ0.05"
MK = "а11.5 о9.0 е8.5 и8.5 н6.0 т5.5 р4.5 с4.3 к3.8 в3.8 д3.5 л3.2 п3.0 ј3.0 м2.7 у2.0 г1.8 з1.7 б1.2 ч1.0 ш0.8 ц0.7 њ0.6 ж0.5 ќ0.4 х0.3 љ0.3 ф0.2 ѓ0.1 ѕ0.1 џ0.1"

CS = "í3.5 á2.2 ě1.6 é1.3 ř1.2 č1.0 ý1.0 ž0.9 š0.8 ů0.6 ú0.2 ň0.1 ť0.05 ď0.02 ó0.02"
SK = "á2.0 í1.6 ý1.3 č1.0 é0.9 š0.9 ž0.8 ú0.7 ľ0.4 ť0.4 ô0.2 ň0.2 ä0.1 ď0.1 ó0.1 ŕ0.01 ĺ0.01"
PL = "ł1.8 ę1.1 ą1.0 ó0.85 ż0.8 ś0.7 ć0.4 ń0.2 ź0.06"
HU = "á3.5 é3.3 ö1.0 ó1.0 ő0.9 í0.6 ü0.5 ű0.3 ú0.2"
HR = "č1.1 š0.9 ž0.8 ć0.6 đ0.2"
SL = "č1.5 š1.0 ž0.8"
RO = "ă4.0 ş1.3 ţ1.1 î1.0 â0.6"

EL = ("α11.5 ο8.5 τ8.0 ι7.5 ε7.0 ν6.5 ρ4.3 σ4.0 η4.0 π4.0 κ4.0 υ3.8 μ3.3 λ2.8 ς2.5 γ1.8 ά1.8 δ1.6 ό1.6 "
      "ί1.4 ω1.3 έ1.3 θ1.2 χ1.1 ή1.1 φ0.8 ύ0.8 β0.6 ώ0.6 ξ0.5 ζ0.4 ψ0.15 ϊ0.05 ϋ0.02 ΐ0.01 ΰ0.01")

LT = "ė1.6 š1.3 ų1.0 ž0.8 ą0.6 į0.6 ū0.5 č0.4 ę0.2"
LV = "ā4.0 ē1.7 ī1.6 š0.9 ū0.5 ņ0.5 ļ0.4 ž0.3 ķ0.2 č0.2 ģ0.1"
ET = "ä1.8 õ0.9 ü0.8 ö0.2 š0.02 ž0.02"

FR = "é1.9 à0.5 è0.3 ê0.2 ç0.1 ù0.05 â0.05 î0.05 ô0.05 û0.05 ë0.01 ï0.01"
DE = "ü0.65 ä0.5 ö0.3 ß0.3"
ES = "ó0.8 í0.7 á0.5 é0.4 ñ0.3 ú0.2 ü0.02"
PT = "ã0.7 ô0.6 ç0.5 â0.5 ê0.45 á0.4 í0.4 é0.3 ó0.3 õ0.2 ú0.2 à0.07"
IT = "à0.6 è0.3 ù0.2 é0.1 ì0.1 ò0.1"
DA = "å1.2 æ0.9 ø0.9"
SV = "ä1.8 å1.3 ö1.3"
FI = "ä3.6 ö0.4"
CA = "à0.6 è0.5 é0.4 ó0.4 í0.3 ò0.3 ú0.1 ç0.1 ï0.05 ü0.05"
GA = "á1.5 í1.0 ó0.8 é0.6 ú0.4"

PUNCTUATION = "«»“”„–—…№€\u00a0’"


def parse(table):
    f = {}
    for item in table.split():
        ch, pct = item[0], float(item[1:])
        f[ch] = f.get(ch, 0) + pct
        up = ch.upper()
        if up != ch and len(up) == 1:
            f[up] = f.get(up, 0) + pct * UPPER_SHARE
    for p in PUNCTUATION:
        f[p] = f.get(p, 0) + PUNCT
    return f


def mixture(*langs):
    """Average of the languages' distributions over their non-ASCII characters."""
    total = {}
    weight_sum = sum(w for _, w in langs)
    for table, w in langs:
        f = parse(table)
        s = sum(f.values())
        for ch, v in f.items():
            total[ch] = total.get(ch, 0) + w * v / s / weight_sum
    return total


CYRILLIC = mixture((RU, 3), (UK, 2), (BG, 1), (BE, 1), (SR, 1), (MK, 1))
CENTRAL = mixture((CS, 1), (SK, 1), (PL, 1), (HU, 1), (HR, 1), (SL, 1), (RO, 1))
GREEK = mixture((EL, 1))
BALTIC = mixture((LT, 1), (LV, 1), (ET, 1))
WESTERN = mixture((FR, 1), (DE, 1), (ES, 1), (PT, 1), (IT, 1), (DA, 1), (SV, 1), (FI, 1), (CA, 1), (GA, 1))

# name, codec, Windows page the tables are written for, filter text, model, extension
CODINGS = [
    ("Windows Cyrillic (1251)", "cp1251", 1251, CYRILLIC),
    ("KOI8-R", "koi8_r", 1251, CYRILLIC),
    ("KOI8-U", "koi8_u", 1251, CYRILLIC),
    ("DOS Cyrillic (866)", "cp866", 1251, CYRILLIC),
    ("ISO-8859-5 Cyrillic", "iso8859_5", 1251, CYRILLIC),
    ("Mac Cyrillic", "mac_cyrillic", 1251, CYRILLIC),
    ("DOS Cyrillic (855)", "cp855", 1251, CYRILLIC),
    ("Windows Central European (1250)", "cp1250", 1250, CENTRAL),
    ("ISO-8859-2 Central European", "iso8859_2", 1250, CENTRAL),
    ("DOS Central European (852)", "cp852", 1250, CENTRAL),
    ("Windows Greek (1253)", "cp1253", 1253, GREEK),
    ("ISO-8859-7 Greek", "iso8859_7", 1253, GREEK),
    ("Windows Baltic (1257)", "cp1257", 1257, BALTIC),
]


def char_of(b, codec):
    try:
        return bytes([b]).decode(codec)
    except UnicodeDecodeError:
        return None


def byte_of(ch, codec):
    try:
        e = ch.encode(codec)
        return e[0] if len(e) == 1 else None
    except UnicodeEncodeError:
        return None


ENGLISH_ORDER = "etaoinshrdlcumwfgypbvkjxqz"
ASCII_TOP = 71


def ascii_weights():
    """Small letters from ASCII_TOP down in English frequency order, then the capitals below them."""
    w = {}
    for i, ch in enumerate(ENGLISH_ORDER):
        w[ord(ch)] = ASCII_TOP - i
        w[ord(ch.upper())] = ASCII_TOP - 26 - i
    return w


def weights_for(codec, model, latin=False):
    """Desired weight of every upper byte, made distinct (a sequence gives each one position)."""
    want = {}
    for b in range(128, 256):
        ch = char_of(b, codec)
        if ch is None or ch not in model:
            continue
        w = round(SCALE * (math.log(model[ch]) + OFFSET))
        want[b] = max(1, min(255, w))
    used, out = set(), {}
    if latin:
        out = ascii_weights()
        used = set(out.values())
    for b, w in sorted(want.items(), key=lambda kv: (-kv[1], kv[0])):
        v = w
        while v in used and v > 1:
            v -= 1
        while v in used:
            v += 1
        used.add(v)
        out[b] = v
    return out


def sequence(weights):
    """A probability sequence giving each byte its weight: position L - w; gaps repeat the byte
    placed just before, whose first occurrence is the one that counts."""
    if not weights:
        return b""
    top = max(weights.values())
    by_pos = {top - w: b for b, w in weights.items()}
    seq, last = bytearray(), None
    for k in range(top):
        if k in by_pos:
            last = by_pos[k]
        seq.append(last)
    return bytes(seq)


def table_strings(codec, ansi):
    ansi_codec = "cp%d" % ansi
    to_ansi, from_ansi = bytearray(), bytearray()
    for b in range(128, 256):
        ch = char_of(b, codec)
        a = byte_of(ch, ansi_codec) if ch is not None else None
        to_ansi.append(a if a is not None and a >= 32 else ord("?"))
        ch = char_of(b, ansi_codec)
        c = byte_of(ch, codec) if ch is not None else None
        from_ansi.append(c if c is not None and c >= 32 else ord("?"))
    return bytes(to_ansi), bytes(from_ansi)


def quoted(bs):
    assert all(c >= 32 for c in bs)
    return b'"' + bs + b'"'


def main():
    out = bytearray()
    w = lambda s: out.extend(s if isinstance(s, bytes) else s.encode("ascii"))
    w("; Text code pages: conversion tables and detection weights. Written by make_codings.py.\r\n")
    w("; Table strings hold bytes of the Windows page named by AnsiCodePage; on a machine whose\r\n")
    w("; ANSI page differs they are carried over through Unicode.\r\n")
    w("[Header]\r\n")
    w("CodingCount=%d\r\n" % len(CODINGS))
    w("AnsiCodePage=1252\r\n")
    w(b"ANSI_ProbabilitySequence=" + quoted(sequence(weights_for("cp1252", WESTERN, latin=True))) + b"\r\n")
    for n, (name, codec, ansi, model) in enumerate(CODINGS, 1):
        to_ansi, from_ansi = table_strings(codec, ansi)
        w("\r\n[Coding%d]\r\n" % n)
        w("CodingName=%s\r\n" % name)
        w("OpenSaveFilterName=%s Text Files (*.txt)\r\n" % name)
        w("AnsiCodePage=%d\r\n" % ansi)
        w(b"ToAnsi_TransformationTable=" + quoted(to_ansi) + b"\r\n")
        w(b"FromAnsi_TransformationTable=" + quoted(from_ansi) + b"\r\n")
        w(b"ProbabilitySequence=" + quoted(sequence(weights_for(codec, model, latin=model in (CENTRAL, BALTIC)))) + b"\r\n")
        w("OpenSaveFilter=*.txt\r\n")
        w("DefaultExtension=txt\r\n")
    sys.stdout.buffer.write(bytes(out))


if __name__ == "__main__":
    main()
