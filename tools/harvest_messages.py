#!/usr/bin/env python3
"""Collects the program's numbered messages from the design notes into resources/messages.txt.

Usage: harvest_messages.py [--report] NOTES.md [MORE.md ...] > resources/messages.txt
       (or -o resources/messages.txt)

Each message is one line "number<TAB>text" (UTF-8), sorted by number. The notes name messages in a
few recurring shapes, all read here:
  message 210 "Cannot open file "%s""           one number and its quoted text
  messages 380 "A", 381 "B" / 3200 "A" .. 3227 "B"   a chain of numbers with texts
  messages 1001-1005 ("A", "B", ...)            a range and its texts in order
  message 1420 + index: "A", "B", ...           a base number and texts for base + 0, 1, ...
  "Auto" (message 3060) / "Plain UNICODE Text" (3341)  a text and its number after it
  FormatMsg(3820, [name]) ("%s_Emergency saving")  a call and the text it makes
  error 7020:  /  "Closing bracket ..." alone on the next line
  1120 "OLE Object" in running text (outside id tables; reported as unsure)
plus the tables that hold message texts (a range's names, undo names, paper sizes, calculator
functions). Numbers named without a text get the texts of OWN_TEXTS, written for this program.
--report lists conflicts, unsure readings and numbers still without a text, for checking by hand.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

NUMBER = r"(\d{2,6})"

KEYWORD = re.compile(r"\b(?:[Mm]essages?|error)\s+(?=\d)")
CALL = re.compile(r"\b(?:FormatMsg|FormatMsgLines|LoadMsg)\((\d+)(?:,\s*\[[^\]]*\])?\)\s*(?:\(\s*)?(?=\")")
# A number after one of these words is no message, even inside a chain of message numbers.
NOT_A_MESSAGE = re.compile(r"(?:command|event|help topic|help context|topic|id|code|toolbars?|kind|index|flags?|Tag =)\s*$")


def loose_line(line):
    """Lines outside the tables of hints, help topics and other id tables, where a number and a
    quoted text side by side are a message."""
    return not line.startswith("|") and not re.search(r"COMMANDHINTS|HELPINDEXTABLE|EVENTNAMES|html/|UndoNameCode", line)


def read_quoted(text, pos):
    """Reads a double-quoted text starting at text[pos] == '"'. Quotes inside a text come in pairs
    ("The "%s" Font"): a quote after a blank, "(", "|" or another quote opens an inner pair; a quote
    before a blank or punctuation closes the innermost one. Returns (text, end) or None."""
    assert text[pos] == '"'
    depth = 0
    n = len(text)
    for i in range(pos + 1, n):
        c = text[i]
        if c == "\n":
            return None
        if c != '"':
            continue
        prev = '"' if i == pos + 1 else text[i - 1]
        nxt = text[i + 1] if i + 1 < n else " "
        closing = nxt in " \t,.;:)]|\"" or i + 1 == n
        opening = prev in " (|\"<[" and not closing
        if opening:
            depth += 1
        elif depth > 0:
            depth -= 1
        else:
            return text[pos + 1:i], i + 1
    return None


def read_quoted_list(text, pos):
    """Texts separated by ", " (and an optional "and"), starting at a quote. Returns (texts, end)."""
    texts = []
    while pos < len(text) and text[pos] == '"':
        got = read_quoted(text, pos)
        if not got:
            break
        t, pos = got
        texts.append(t)
        m = re.match(r",\s*(?:and\s+|or\s+)?(?=\")|\s*=\s*(?=\")|\s+/\s+(?=\")", text[pos:])
        if not m:
            break
        pos += m.end()
    return texts, pos


class Harvest:
    def __init__(self):
        self.texts = defaultdict(set)   # number -> texts seen
        self.where = {}                 # number -> first place
        self.unsure = []                # (number, text, why, place)
        self.bare = defaultdict(list)   # numbers named without a text -> places

    def add(self, num, text, place, unsure=None):
        self.texts[num].add(text)
        self.where.setdefault(num, place)
        if unsure:
            self.unsure.append((num, text, unsure, place))


def harvest_chain(h, line, start, place):
    """Reads the numbers that follow a "message(s)" keyword at line[start:]."""
    pos = start
    while True:
        m = re.match(NUMBER + r"(?:\s*(-|\.\.)\s*" + NUMBER + r")?", line[pos:])
        if not m:
            return
        first = int(m.group(1))
        last = int(m.group(3)) if m.group(3) else None
        pos += m.end()
        rest = line[pos:]
        offset = re.match(r"\s*\+\s*(?:n|i|index|code|NameCode|the index|its index)\b\s*:?\s*", rest)
        got_text = False
        if offset:
            q = pos + offset.end()
            if q < len(line) and line[q] == "(":
                q += 1
            if q < len(line) and line[q] == '"':
                texts, pos = read_quoted_list(line, q)
                for k, t in enumerate(texts):
                    h.add(first + k, t, place)
                got_text = bool(texts)
            else:
                pos += offset.end()
                got_text = True  # a base number: its texts come from a table
        elif last is not None:
            lead = re.match(r"\s*(?:\)?\s*:\s*|\(\s*)(?=\")", rest)
            if lead:
                texts, pos = read_quoted_list(line, pos + lead.end())
                for k, t in enumerate(texts):
                    h.add(first + k, t, place,
                          None if len(texts) == last - first + 1 else f"range {first}-{last} has {len(texts)} texts")
                got_text = bool(texts)
            else:
                got_text = True  # a range named as a whole
        else:
            lead = re.match(r"\s*(?::\s*)?(\(\s*)?(?=\")", rest)
            if lead:
                got = read_quoted(line, pos + lead.end())
                if got:
                    h.add(first, got[0], place)
                    pos = got[1]
                    got_text = True
        if not got_text and last is None:
            h.bare[first].append(place)
        # Another number of the same chain?
        sep = re.match(r"\)?\s*(?:,|;|\||/|\.\.|\bor\b|\band\b|\bthen\b)\s*(?:then\s+|else\s+|and\s+)?(?=\d{2,6}\b(?!\s*(?:%|pixels|points|ms|px|twips|bytes)))", line[pos:])
        if not sep:
            return
        pos += sep.end()


def harvest_line(h, line, place):
    for m in KEYWORD.finditer(line):
        harvest_chain(h, line, m.end(), place)
    for m in CALL.finditer(line):
        got = read_quoted(line, m.end())
        if got:
            h.add(int(m.group(1)), got[0], place)
    # Loosely: a number and a text in a line that speaks of messages, where no chain reached it
    # ("... or, for an OLE object, 1120 "OLE Object"").
    if loose_line(line) or re.search(r"\b(?:[Mm]essages?|error)\s+\d", line):
        for m in re.finditer(r"(?<![\w.,-])(\d{3,5}) (?=\")", line):
            num = int(m.group(1))
            if num in h.texts or NOT_A_MESSAGE.search(line[:m.start()]):
                continue
            got = read_quoted(line, m.end())
            if got:
                h.add(num, got[0], place, "number and text outside a chain")
    # A text and its number after it: "Auto" (message 3060), "Plain UNICODE Text" (3341).
    for m in re.finditer(r'\((?:message\s+)?' + NUMBER + r'\)', line):
        before = line[:m.start()].rstrip()
        if not before.endswith('"'):
            continue
        # Find the opening quote of the text that ends just before.
        q = before.rfind('"', 0, len(before) - 1)
        while q >= 0:
            got = read_quoted(line, q)
            if got and got[1] == len(before):
                break
            q = before.rfind('"', 0, q)
        if q < 0:
            continue
        num = int(m.group(1))
        explicit = "message" in m.group(0)
        near = re.search(r"\bmessages?\b", line[max(0, q - 300):q])
        if explicit or (near and num >= 100):
            h.add(num, got[0], place, None if explicit else "text before a bare number in parentheses")


def harvest_tables(h, lines, name):
    """The tables whose rows are message texts."""
    header = ""
    for k, line in enumerate(lines):
        if not line.startswith("|"):
            header = ""
            continue
        if not header:
            header = line.lower()
            continue
        # A table whose header names messages: cells "6500 "&Paragraph End Mark"".
        if "message" in header:
            for cell in line.strip().strip("|").split("|"):
                m = re.fullmatch(r'\s*(\d{3,5}) (".*")\s*', cell)
                if m:
                    got = read_quoted(m.group(2), 0)
                    if got and got[1] == len(m.group(2)):
                        h.add(int(m.group(1)), got[0], f"{name}:{k + 1}")
    i = 0
    while i < len(lines):
        line = lines[i]
        # "message 8000:" or "error 7020 with the name:" and the text alone on the next line.
        if line.rstrip().endswith(":") and i + 1 < len(lines) and lines[i + 1].strip().startswith('"'):
            nums = re.findall(r"\berror\s+(\d{2,6})", line)[:1] or re.findall(r"\b[Mm]essages?\s+(\d{2,6})", line)
            nxt = lines[i + 1].strip()
            got = read_quoted(nxt, 0)
            if nums and got and got[1] == len(nxt):
                h.add(int(nums[-1]), got[0], f"{name}:{i + 2}")
        # A table of texts for a range or a base number: "(names messages 3200-3227)", "message
        # 3520 + n"; the row's index (first column) is added to the base.
        base = re.search(r"\bmessages? (\d+)(?:-\d+| \+ n\b)", line)
        if base and "3840 + code" not in line and "3620 + n" not in line:
            j = i + 1
            while j < len(lines) and j <= i + 3 and not lines[j].startswith("|"):
                j += 1
            if j < len(lines) and lines[j].startswith("|"):
                header = [c.strip().lower() for c in lines[j].strip().strip("|").split("|")]
                col = next((k for k, c in enumerate(header) if c in ("name", "text", "description", "caption")), None)
                j += 2
                while col is not None and j < len(lines) and lines[j].startswith("|"):
                    cells = [c.strip() for c in lines[j].strip().strip("|").split("|")]
                    idx = [int(x) for x in re.findall(r"\d+", cells[0])]
                    texts = re.findall(r'"([^"]*)"', cells[col]) if col < len(cells) else []
                    if idx and len(idx) == len(texts):
                        for k, t in zip(idx, texts):
                            h.add(int(base.group(1)) + k, t, f"{name}:{j + 1}")
                    j += 1
        # Undo names: "| code | caption | code | caption |" under "(message 3840 + code)".
        if "message 3840 + code" in line and line.rstrip().endswith(":"):
            j = i + 1
            while j < len(lines) and not lines[j].startswith("|"):
                j += 1
            while j < len(lines) and lines[j].startswith("|"):
                cells = [c.strip() for c in lines[j].strip().strip("|").split("|")]
                for k in range(0, len(cells) - 1, 2):
                    code, caption = cells[k], cells[k + 1]
                    rng = re.fullmatch(r"(\d+)\.\.(\d+)", code)
                    texts = re.findall(r'"([^"]*)"', caption)
                    if rng:
                        for n, t in enumerate(texts):
                            h.add(3840 + int(rng.group(1)) + n, t, f"{name}:{j + 1}")
                    elif code.isdigit() and texts:
                        h.add(3840 + int(code), texts[0], f"{name}:{j + 1}")
                j += 1
            i = j
            continue
        # Paper sizes: message 3620 + n holds "width;height;code;name".
        if "message 3620 + n holds entry n" in line:
            j = i + 1
            while j < len(lines) and not lines[j].startswith("|"):
                j += 1
            count = 0
            while j < len(lines) and lines[j].startswith("|"):
                cells = [c.strip() for c in lines[j].strip().strip("|").split("|")]
                if len(cells) == 5 and cells[0].isdigit():
                    n, width, height, code, pname = cells
                    h.add(3620 + int(n), f"{width};{height};{code};{pname.strip(chr(34))}", f"{name}:{j + 1}")
                    count += 1
                j += 1
            i = j
            continue
        # Calculator functions: message 7280 + code describes function "code" (table "| code | name |
        # result | domain |"); the two texts quoted in the notes win over the table's words.
        if line.startswith("| code | name | result |"):
            j = i + 2
            while j < len(lines) and lines[j].startswith("|"):
                cells = [c.strip() for c in lines[j].strip().strip("|").split("|")]
                codes = [int(c) for c in re.findall(r"\d+", cells[0])]
                names = [x.strip() for x in cells[1].split(",")]
                result = cells[2] if len(cells) > 2 else ""
                for k, code in enumerate(codes):
                    if result:
                        h.add(7280 + code, ("table", result, names[k] if k < len(names) else ""), f"{name}:{j + 1}")
                j += 1
            i = j
            continue
        i += 1


# Texts written for numbers the notes use without quoting a text. Checked by hand against the notes.
OWN_TEXTS = {
    100: "Quillmar 1.0",
    140: "1033",
    215: "Files with the \"%s\" extension are no longer opened by Quillmar. Open \"%s\" files with Quillmar again?",
    340: "A document with this name is already open. Please choose another name",
    360: "Document Templates",
    361: "Edit",
    362: "Close",
    725: "Save Document Template As...",
    1020: "Zoom",
    1040: "Font size",
    1340: "Insert",
    1341: "Overwrite",
    1380: "Insert / Overwrite mode",
    1400: "Keyboard layout",
    # A printer's faults, each naming the printer and giving the print system's words.
    2001: 'Printer "%s" is not there any more: the document was not printed.||%s',
    2002: 'Printer "%s" does not take jobs now: the document was not printed.||%s',
    2003: 'Printer "%s" is paused (%s).||The document waits in its queue and prints once the printer is resumed.',
    2004: 'The document could not be printed on printer "%s".||%s',
    2010: "There is no page to print: the chosen range holds no page of the chosen kind (odd or even)",
    2700: "The \"%s\" operation can only be applied to a selected picture.||Select a picture and try again",
    3100: "17",
    3600: "34",
    3780: "Exception||\"%s\"||raised while working with document \"%s\"",
    3800: "The document could not be kept safely. Save its contents to another file?",
    5000: "Normal",
    # Phrases of a style's description, for the format slots that have no text of their own.
    5090: "bold", 5100: "not bold", 5120: "italic", 5140: "not italic",
    5160: "strikethrough", 5180: "not strikethrough", 5200: "underline", 5220: "not underline",
    5260: "superscript", 5280: "subscript", 5300: "not superscript or subscript",
    5340: "no expansion", 5400: "no vertical offset", 5440: "no kerning",
    5460: "single line spacing", 5580: "1.5 line spacing", 5600: "double line spacing",
    5680: "right indent: %s%s",
    5700: "left alignment", 5720: "centered alignment", 5740: "right alignment", 5760: "justified alignment",
    5780: "keep with next", 5800: "don't keep with next",
    5820: "keep lines together", 5840: "don't keep lines together",
    5860: "page break before", 5880: "no page break before",
    6000: "widow control", 6020: "no widow control",
    # The ruler's remarks on mixed indents, in the words of its remark on first-line indents (6260).
    6300: " (selected paragraphs have not the same value of left indent each)",
    6340: " (selected paragraphs have not the same value of right indent each)",
    6850: "https://www.example.com/quillmar/htmlhelp",
    7160: "binary", 7180: "octal", 7200: "hexadecimal", 7220: "roman",
    7420: "The document \"%s\" cannot be opened as \"%s\"",
    7520: "Separator",
    7550: "The toolbar commands have changed in this version of Quillmar. Restore the default toolbars?",
    49500: "www.example.com",
    # Addresses of the maker's web pages: ours to set; a reserved example domain until there is one.
    6800: "https://www.example.com/quillmar/", 6820: "https://www.example.com/quillmar/support/",
    6840: "https://www.example.com/quillmar/download/", 6860: "https://www.example.com/quillmar/order/",
    6880: "https://www.example.com/quillmar/contact/",
    # Association refuses types that start programs.
    3590: "Files with the \"%s\" extension start programs: Quillmar will not open them.",
    # The user's list of default applications refused and left as it is.
    3592: "The list of default applications \"%s\" cannot be read (%s).||It is left as it is, so Quillmar was not "
          "made the default application.",
    3593: "The list of default applications \"%s\" is larger than 4 MB.||It is left as it is, so Quillmar was not "
          "made the default application.",
    3594: "The list of default applications \"%s\" is a link to \"%s\", which does not exist.||The link is left as "
          "it is, so Quillmar was not made the default application.",
    49560: "major version", 49561: "minor version", 49562: "minor release", 49563: "build",
}

# Numbers beside quoted texts that are no messages: undo-name codes (their captions are message
# 3840 + code), control ids of the print dialog, a window-menu command.
NOT_MESSAGES = {205, 207, 1049, 1056, 1057, 1058, 1065, 1066, 1067, 90100}
OWN_TEXTS[7960] = 'The file "%s" cannot be written. Please choose a dictionary file you may change'
OWN_TEXTS[7020] = 'Closing bracket ")" expected'  # the inner ")" hides its end from the reader

# The built-in colour schemes whose colours the notes do not give keep every default colour.
SCHEME_NAMES = ["Standard", "Deep Blue", "Mustard Mood", "Tomato Rhapsody", "Cucumber Paradise",
                "Titanic Silence", "Lilac Mist", "Boreal Wind", "Sleepwalker's Fantasy", "Arctic Kiss",
                "Desert Soul", "Shark Mouth", "Green Dream", "Coconut Nature", "Last Day of Pompeii",
                "Simply Pink", "Plum Aroma"]

def program_scheme_texts():
    """The colours of the schemes the notes leave out, as the colour manager ships them."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "foundation", "color_schemes.cpp")
    try:
        source = open(path, encoding="utf-8").read()
    except OSError:
        return {}
    texts = re.findall(r'^\s+"([^"]*_[^"]*)",', source, flags=re.M)
    return {t.split("_", 1)[0]: t for t in texts}


# Descriptions of the calculator's functions (message 7280 + code).
FUNCTION_TEXTS = {
    2: "The sine of the angle", 3: "The tangent of the angle", 4: "The tangent of the angle",
    5: "The cotangent of the angle", 6: "The cotangent of the angle",
    7: "The angle whose cosine is the argument", 8: "The angle whose sine is the argument",
    9: "The angle whose tangent is the argument", 10: "The angle whose tangent is the argument",
    11: "Hyperbolic cosine", 12: "Hyperbolic sine", 13: "Hyperbolic tangent", 14: "Hyperbolic tangent",
    15: "Inverse hyperbolic cosine", 16: "Inverse hyperbolic sine",
    17: "Inverse hyperbolic tangent", 18: "Inverse hyperbolic tangent",
    19: "Natural logarithm", 20: "Logarithm to base 10", 21: "Logarithm to base 2",
    22: "e raised to the power of the argument", 23: "Square root", 24: "Absolute value",
    25: "Integer part (rounded toward zero)", 26: "Rounded to the nearest integer", 27: "Fractional part",
    28: "Degrees to radians", 29: "Radians to degrees",
    30: "Binary number to decimal", 31: "Octal number to decimal",
    32: "Hexadecimal number to decimal", 33: "Roman numeral to decimal",
    34: "Decimal number to binary", 35: "Decimal number to octal",
    36: "Decimal number to hexadecimal", 37: "Decimal number to Roman numeral",
    90: "Degrees Fahrenheit to degrees Celsius", 91: "Degrees Celsius to degrees Fahrenheit",
}
UNIT_WORDS = {"Cm": "centimetres", "Inch": "inches", "Foot": "feet", "Yard": "yards", "Metre": "metres",
              "Km": "kilometres", "Mile": "miles", "Gram": "grams", "Ounce": "ounces", "Pound": "pounds",
              "Kg": "kilograms", "Tonne": "tonnes", "Pint": "pints", "Litre": "litres",
              "Gallon": "gallons", "Acre": "acres", "Hect": "hectares"}


def describe_function(result):
    """A calculator function's description from its meaning in the function table."""
    text = result.strip()
    return text[:1].upper() + text[1:]


def function_text(name):
    """ "CmToInch" -> "Centimetres to inches"; None for names that are no unit conversion."""
    m = re.fullmatch(r"([A-Z][a-z]*)To([A-Z][a-z]*)", name)
    if not m or m.group(1) not in UNIT_WORDS or m.group(2) not in UNIT_WORDS:
        return None
    text = UNIT_WORDS[m.group(1)] + " to " + UNIT_WORDS[m.group(2)]
    return text[0].upper() + text[1:]


def harvest_function_names(lines):
    """Codes and names of the unit conversions: rows "| 38 | CmToInch | ÷ 2.54 | 66 | ... |"."""
    names = {}
    for line in lines:
        for code, name in re.findall(r"\|\s*(\d+)\s*\|\s*([A-Z][A-Za-z]+To[A-Z][A-Za-z]+)\s*\|", line):
            names[int(code)] = name
    return names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("notes", nargs="+")
    ap.add_argument("-o", "--output")
    ap.add_argument("--report", action="store_true")
    args = ap.parse_args()

    h = Harvest()
    for path in args.notes:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        name = path.rsplit("/", 1)[-1]
        for k, line in enumerate(lines):
            harvest_line(h, line, f"{name}:{k + 1}")
        harvest_tables(h, lines, name)
        # A scheme given in full: "Desert Soul" is "Desert Soul_00455EA5...".
        for line in lines:
            for sname, stext in re.findall(r'"([^"]+)" is "(\1_[0-9A-F]*)"', line):
                if sname in SCHEME_NAMES:
                    h.add(3120 + SCHEME_NAMES.index(sname), stext, name)
        for code, fname in harvest_function_names(lines).items():
            text = function_text(fname)
            if text:
                h.add(7280 + code, ("table", text, fname), f"{name}: function {fname}")

    table = {}
    conflicts = []
    for num, texts in h.texts.items():
        if num in NOT_MESSAGES:
            continue
        plain = sorted(t for t in texts if isinstance(t, str))
        described = [t for t in texts if not isinstance(t, str)]
        if plain:
            if len(plain) > 1:
                # The longest reading is the whole text; shorter ones are cut at an inner quote.
                plain.sort(key=len, reverse=True)
                conflicts.append((num, plain))
            table[num] = plain[0]
        elif described:
            code = num - 7280
            table[num] = FUNCTION_TEXTS.get(code) or describe_function(described[0][1])
    for num, text in OWN_TEXTS.items():
        table.setdefault(num, text)
    own_schemes = program_scheme_texts()
    for n, scheme in enumerate(SCHEME_NAMES):
        table.setdefault(3120 + n, own_schemes.get(scheme, scheme + "_"))
    missing = sorted(n for n in h.bare if n not in table)

    out = open(args.output, "w", encoding="utf-8", newline="\n") if args.output else sys.stdout
    out.write("# number<TAB>text, UTF-8 here and Windows-1252 in the table.\n")
    out.write("# Made by tools/harvest_messages.py from the design notes; rerun it rather than editing.\n")
    for num in sorted(table):
        out.write(f"{num}\t{table[num]}\n")
    if out is not sys.stdout:
        out.close()

    if args.report:
        err = sys.stderr
        err.write(f"{len(table)} messages\n")
        for num, texts in conflicts:
            err.write(f"CONFLICT {num}: " + " | ".join(texts) + "\n")
        for num, text, why, place in h.unsure:
            err.write(f"UNSURE {num} {text!r}: {why} ({place})\n")
        for num in missing:
            err.write(f"NO TEXT {num}: {', '.join(h.bare[num][:3])}\n")


if __name__ == "__main__":
    main()
