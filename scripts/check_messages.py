#!/usr/bin/env python3
"""Refuses a message number written as a number in the program's code.

Messages go by the names the build makes from resources/messages.txt (foundation/message_numbers.h:
msgCannotOpenFile for 210), so that a number is written once, beside its text. Outside tests/ this
check refuses:
  - a call of a message function whose message argument is a number, or starts with one
    (ShowMsgBox(210, ...), LoadMsg(3060 + i)); the message functions are LoadMsg, FormatMsg and the
    ShowMsgBox family, and every function or hook whose first parameter is named message, msgId,
    messageId, messageNumber or msg;
  - a named message constant given by a number of messages.txt (constexpr int32_t MsgCannotOpen =
    210;, a statement whose first name starts with Msg or Message, or such an enumerator), which is
    a second place for the number: it takes the generated name;
  - an undo name given by its code (NextUndoNameCode = 205, a kind's row Entry<...>(okX, 220, ...)):
    it is UndoNameCodeOf(msgHighlight).
Tests may spell numbers: they check the table itself.

Usage: scripts/check_messages.py [--root DIR]
Lists each refused place as file:line and exits 1 when there is one.
"""

import argparse
import os
import re
import sys

FOLDERS = ["platform", "foundation", "document", "formats", "editor", "dialogs", "shell", "drivers", "bench",
           "fuzz", "tools"]
KNOWN = {"LoadMsg", "FormatMsg", "FormatMsgLines", "ShowMsgBox", "ShowMsgBoxLines", "ShowMsgBoxUtf8",
         "ShowMsgBoxReason", "ShowCustomMsgBox"}
MSG_PARAM = r"(?:int32_t|int)\s+(?:message|msgId|messageId|messageNumber|msg)\b"


def blank(text):
    """The code without its comments and the contents of its strings and characters, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text.startswith('R"', i) and re.match(r'R"([^(\s]*)\(', text[i:]):
            delim = re.match(r'R"([^(\s]*)\(', text[i:]).group(1)
            j = text.find(")" + delim + '"', i)
            j = n if j < 0 else j + len(delim) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def source_files(root):
    for folder in FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith((".cpp", ".h")):
                    path = os.path.join(base, f)
                    yield os.path.relpath(path, root), path


def message_functions(codes):
    funcs = set(KNOWN)
    for code in codes:
        funcs.update(re.findall(r"\b([A-Za-z_]\w*)\s*\(\s*(?:const\s+)?" + MSG_PARAM, code))
        funcs.update(re.findall(r"std::function<[^<>;]*\(\s*" + MSG_PARAM + r"[^;]*?>\s*(\w+)", code))
    # The program's functions are PascalCase: a lower-case match is a type or a keyword before "(".
    return sorted(f for f in funcs if f[0].isupper())


def message_numbers(root):
    numbers = set()
    with open(os.path.join(root, "resources", "messages.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"(\d+)\t", line)
            if m:
                numbers.add(int(m.group(1)))
    return numbers


def refusals(code, funcs, numbers):
    calls = re.compile(r"(?<!\w)(" + "|".join(map(re.escape, funcs)) + r")\s*[({]\s*(\d+)\b(?!\.)")
    for m in calls.finditer(code):
        yield m.start(), f"message {m.group(2)} given by number to {m.group(1)}"
    # A constant's statement, or the body of an enum: an enumerator is a constant too.
    holders = r"\bconstexpr\s+(?:int32_t|int)\s+(?:Msg|Message)[A-Z]\w*\s*=[^;]*;|\benum\b[^{};]*\{[^}]*\}"
    for m in re.finditer(holders, code):
        for k in re.finditer(r"\b((?:Msg|Message)\w*)\s*=\s*(\d+)\b", m.group(0)):
            if int(k.group(2)) in numbers:
                yield m.start() + k.start(), f"message constant {k.group(1)} given by number {k.group(2)}"
    for m in re.finditer(r"\bNextUndoNameCode\s*=\s*(?:[^;?]*\?\s*)?(\d+)\b", code):
        yield m.start(), f"undo name given by code {m.group(1)}"
    for m in re.finditer(r"\bEntry<[^>]*>\(\s*ok\w+,\s*(\d+)\b", code):
        yield m.start(), f"undo name given by code {m.group(1)}"


def check(root):
    codes = {}
    for rel, path in source_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            codes[rel] = blank(f.read())
    funcs = message_functions(codes.values())
    numbers = message_numbers(root)
    found = []
    for rel, code in codes.items():
        for pos, what in refusals(code, funcs, numbers):
            found.append(f"{rel}:{code.count(chr(10), 0, pos) + 1}: {what}; use its name from foundation/message_numbers.h")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args()
    found = check(args.root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
