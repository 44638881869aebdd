#!/usr/bin/env python3
"""The message-number check on small trees: which spellings of a message number it refuses, and
where it lets a number stand."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_messages.py")

# A table of three messages and the functions that take them; the cases add the files that call them.
TREE = {
    "resources/messages.txt": "# number<TAB>text\n210\tCannot open file \"%s\"\n3840\toperation\n4045\thighlight\n",
    "foundation/messages.h": """#pragma once
#include <string>
std::string LoadMsg(int32_t id);
void ShowMsgBox(int32_t message, int kind);
""",
    "formats/ask.h": """#pragma once
#include <functional>
bool AskAgain(int msgId, const std::string& name);
struct TAskHooks {
  std::function<void(int32_t message)> Warn;
};
""",
}

# Name, the files beside TREE, the refused places as "file:line".
CASES = [
    ("names pass", {"document/a.cpp": """#include "foundation/messages.h"
void F() { ShowMsgBox(msgCannotOpenFile, 1); LoadMsg(msgOperation + 2); }
constexpr int32_t MsgCannotOpen = msgCannotOpenFile;
void G(TDocument& doc) { doc.NextUndoNameCode = UndoNameCodeOf(msgHighlight); doc.NextUndoNameCode = -1; }
"""}, []),
    ("a number to a message function, alone or with an offset", {"document/a.cpp": """#include "foundation/messages.h"
void F() {
  ShowMsgBox(210, 1);
  std::string s = LoadMsg( 3840 + 2);
}
"""}, ["document/a.cpp:3", "document/a.cpp:4"]),
    ("a number to a function or hook whose first parameter is a message", {"shell/b.cpp": """#include "formats/ask.h"
bool H(TAskHooks& hooks) { hooks.Warn(210); return AskAgain(210, "x"); }
"""}, ["shell/b.cpp:2", "shell/b.cpp:2"]),
    ("a message constant given by number, over two lines", {"editor/c.cpp": """constexpr int32_t MsgA = msgOperation,
                  MsgB = 210;
constexpr int MsgButtonCount = 11;  // no message: a count
constexpr int Steps = 100, MessageLoop = 210;  // no message constants: step numbers
"""}, ["editor/c.cpp:2"]),
    ("an enumerator given by number", {"editor/e.cpp": """enum : int32_t {
  MsgCannotOpen = msgCannotOpenFile,
  MsgCannotLoadAgain = 210,
  MsgScreens = 7600,  // not a message of the fixture's table
  ModeCount = 11,
};
"""}, ["editor/e.cpp:3"]),
    ("an undo name by its code", {"editor/d.cpp": """void G(TDocument& doc, bool h) {
  doc.NextUndoNameCode = h ? 205 : UndoNameCodeOf(msgHighlight);
}
const TKindEntry Kinds[] = {Entry<TTypeTextParams>(okTypeText, 220, [] {})};
"""}, ["editor/d.cpp:2", "editor/d.cpp:4"]),
    ("tests, comments and strings may spell numbers", {
        "tests/a_test.cpp": "void T() { ShowMsgBox(210, 1); }\n",
        "shell/e.cpp": """// LoadMsg(210) is the message the user sees.
/* ShowMsgBox(210, 1) */
const char* Text = "LoadMsg(210)";
""",
    }, []),
]


def Run(root):
    return subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)


def MakeTree(root, files):
    for path, text in {**TREE, **files}.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)


class CheckMessagesTest(unittest.TestCase):
    def test_cases(self):
        for name, files, refused in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                MakeTree(root, files)
                result = Run(root)
                places = [":".join(line.split(":")[:2]) for line in result.stdout.splitlines() if line.strip()]
                self.assertEqual(places, refused, result.stdout + result.stderr)
                self.assertEqual(result.returncode, 1 if refused else 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
