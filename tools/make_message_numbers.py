#!/usr/bin/env python3
"""Writes the header of the message numbers: one named constant for each line of resources/messages.txt.

Usage: make_message_numbers.py MESSAGES.txt OUT.h

A constant is named after its message's text: "msg" and the first words of its first line (up to
WORDS of them, "a", "an" and "the" left out) in PascalCase, 210 "Cannot open file "%s"" giving
msgCannotOpenFile. Texts that begin alike take more words; a name that is still taken gets the
number added (msgCancel370 beside msgCancel for 367), so the lower number keeps the plain name. The header is rewritten only when its text changes, so that
an edit of a message's wording that keeps the names rebuilds nothing.
"""

import os
import re
import sys

WORDS = 4
MORE_WORDS = 6
LONGEST = 16  # a longer run of letters and digits is data (a colour scheme's values), no word
SKIPPED = {"a", "an", "the"}


def words_of(text):
    # The first line of a box's text names it; format marks and accelerators are no words.
    text = text.split("|")[0]
    text = re.sub(r"%[-+ #0]*\d*(?:\.\d+)?[a-zA-Z]", " ", text).replace("&", "")
    return [w for w in re.findall(r"[A-Za-z0-9]+", text) if w.lower() not in SKIPPED and len(w) <= LONGEST]


def pascal(word):
    # An all-capitals word reads as one word of the name ("RTF Documents" -> RtfDocuments).
    return word[0].upper() + (word[1:].lower() if word.isupper() else word[1:])


def read_messages(path):
    messages = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            number, _, text = line.partition("\t")
            messages.append((int(number), text))
    return messages


def names_of(messages):
    """Texts that begin with the same WORDS words are told apart by as many more words as it takes,
    up to MORE_WORDS; what is still the same then takes its number."""
    words = {number: words_of(text) for number, text in messages}
    stem = lambda number, count: "".join(pascal(w) for w in words[number][:count]) or "Text"
    groups = {}
    for number, _ in messages:
        groups.setdefault(stem(number, WORDS), []).append(number)
    count = {}
    for members in groups.values():
        k = WORDS
        while len(members) > 1 and k < MORE_WORDS and len({stem(n, k) for n in members}) < len(members):
            k += 1
        for n in members:
            count[n] = k
    taken = set()
    named = []
    for number, text in sorted(messages):
        name = "msg" + stem(number, count[number])
        if name in taken:
            name += str(number)
        taken.add(name)
        named.append((name, number, text))
    return named


def header(named):
    lines = ["// Made from resources/messages.txt by tools/make_message_numbers.py; the build writes it.",
             "#pragma once", "", "#include <cstdint>", ""]
    for name, number, text in named:
        shown = text if len(text) <= 70 else text[:67] + "..."
        lines.append(f"inline constexpr int32_t {name} = {number};  // {shown}")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    text = header(names_of(read_messages(sys.argv[1])))
    try:
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[2])), exist_ok=True)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
