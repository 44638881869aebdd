#!/usr/bin/env python3
"""The include-order fixer on small trees: what it moves, what it leaves alone, and that a fixed
file passes the check and stays as it is on a second run; and the layer check: what it refuses and
where it lets the same text be."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_includes.py")

# Path of the file, other files the tree needs (own headers), the file before, the file after.
CASES = [
    (
        "own header first, then standard, Qt, other libraries and project by layer; duplicates go",
        "shell/main_window/main_form.cpp",
        ["shell/main_window/main_form.h"],
        """#include "document/view.h"
#include <QTimer>
#include <vector>
#include "shell/main_window/main_form.h"
#include <unistd.h>
#include <zlib.h>
#include "platform/files.h"
#include <QApplication>
#include "document/view.h"
#include <algorithm>

namespace {}
""",
        """#include "shell/main_window/main_form.h"

#include <algorithm>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QTimer>

#include <zlib.h>

#include "platform/files.h"
#include "document/view.h"

namespace {}
""",
    ),
    (
        "the file's comment stays on top; a comment above an include moves with it",
        "document/paste_ops.cpp",
        [],
        """// Pasting.
#include "foundation/options.h"
// The engine's own clipboard.
#include "document/clippy_bank_paste.h"
#include <string>  // std::string

int x;
""",
        """// Pasting.
#include <string>  // std::string

#include "foundation/options.h"
// The engine's own clipboard.
#include "document/clippy_bank_paste.h"

int x;
""",
    ),
    (
        "a part of a larger unit takes the header it belongs to as its own",
        "editor/qt/document_form_drop.cpp",
        ["editor/qt/document_form.h"],
        """#include <cmath>
#include "editor/qt/document_form.h"
""",
        """#include "editor/qt/document_form.h"

#include <cmath>
""",
    ),
    (
        "a test's own header is the one it tests",
        "tests/editor/ruler_test.cpp",
        ["editor/ruler.h"],
        """#include <gtest/gtest.h>
#include "tests/support/test_env.h"
#include "editor/ruler.h"
""",
        """#include "editor/ruler.h"

#include <gtest/gtest.h>

#include "tests/support/test_env.h"
""",
    ),
    (
        "a widget's test owns the widget's header in the layer's qt/ folder",
        "tests/editor/document_form_test.cpp",
        ["editor/qt/document_form.h"],
        """#include <gtest/gtest.h>
#include "editor/qt/document_form.h"
""",
        """#include "editor/qt/document_form.h"

#include <gtest/gtest.h>
""",
    ),
    (
        "the tests of a layer's models test the layer's headers",
        "tests/editor_models/ruler_test.cpp",
        ["editor/ruler.h"],
        """#include <gtest/gtest.h>
#include "editor/ruler.h"
""",
        """#include "editor/ruler.h"

#include <gtest/gtest.h>
""",
    ),
    (
        "a header after its guard; includes under #if and after code stay where they are",
        "formats/png.h",
        [],
        """#pragma once
#include <string>
#include <cstdint>

#if __has_include(<png.h>)
#include <png.h>
#include <cstdio>
#endif
#include <algorithm>
""",
        """#pragma once
#include <cstdint>
#include <string>

#if __has_include(<png.h>)
#include <png.h>
#include <cstdio>
#endif
#include <algorithm>
""",
    ),
    (
        "includes pinned by clang-format off keep their order",
        "formats/jpeg.cpp",
        ["formats/jpeg.h"],
        """#include "formats/jpeg.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <algorithm>
""",
        None,  # already in order
    ),
]


# Path of the file, its text, the lines the layer check refuses in it.
SEAM_CASES = [
    ("a layer includes one above it", "document/view.cpp",
     '#include "foundation/options.h"\n#include "editor/qt/document_form.h"\n', [2]),
    ("an upward include after code is found too", "platform/files.cpp",
     'int x;\n#include "shell/main_window/main_form.h"\n', [2]),
    ("shell/ and tests/ include what is below them", "tests/shell/command_test_host.cpp",
     '#include "platform/files.h"\n#include "shell/main_window/main_form.h"\n', []),
    ("a wing of shell/ includes a wing kept from it, and one it may use", "shell/documents/doc_dispatcher.cpp",
     '#include "shell/main_window/main_form.h"\n#include "shell/startup/shell_steps.h"\n', [1]),
    ("direct file calls below shell/", "formats/document_save.cpp",
     "#include <filesystem>\n"
     "void F() {\n"
     "  std::filesystem::create_directories(dir, ec);\n"
     "  std::ifstream in(name, std::ios::binary);\n"
     "  FILE* f = fopen(name, \"rb\");\n"
     "  if (::stat(name, &st) != 0) ::unlink(temp.c_str());\n"
     "  QFile file(name);\n"
     "  const auto now = std::chrono::steady_clock::now();\n"
     "  const int64_t when = std::time(nullptr);\n"
     "  CreationTime = ::time(nullptr);\n"
     "}\n", [3, 4, 5, 6, 7, 8, 9, 10]),
    ("paths, members, std::remove, comments and strings are no file calls", "editor/spell_check.cpp",
     "void F() {\n"
     "  const std::string name = std::filesystem::path(file).filename().string();\n"
     "  list.erase(std::remove(list.begin(), list.end(), x), list.end());\n"
     "  const auto file = open(choice);\n"
     "  sysfiles::FileSystem().Unlink(temp);  // not ::unlink(temp)\n"
     "  const std::time_t t = std::mktime(&tm); localtime_r(&t, &out); Doc.time(x); std::time_t(-1);\n"
     "  /* ::stat(name)\n"
     "     std::ifstream */ Log(\"::open(\");\n"
     "}\n", []),
    ("platform/ implements the calls; shell/ and tools/ may make them", "platform/file_system.cpp",
     "int F() { return ::open(name, O_RDONLY); }\n", []),
    ("", "shell/main_window/main_form.cpp", "void F() { std::filesystem::remove(name); }\n", []),
    ("", "tools/make_font.cpp", "void F() { std::ofstream out(name); }\n", []),
    ("a model outside qt/ includes no Qt header and no header of a qt/ folder", "editor/printing.cpp",
     '#include <queue>\n\n#include <QPrinter>\n\n#include "platform/printers.h"\n'
     '#include "platform/qt/pdf_canvas_qt.h"\n#include "editor/qt/printing_qt.h"\n'
     '#include "dialogs/qt/password_form.h"\n', [3, 6, 7, 8]),
    ("", "dialogs/password.h", 'int x;\n#if 0\n#include <QDialog>\n#endif\n', [3]),
    ("", "platform/fake/canvas_fake.h", '#include "platform/qt/canvas_qt.h"\n', [1]),
    ("the qt/ folders, shell/ and tests/ may include the toolkit", "editor/qt/printing_qt.cpp",
     '#include <QPainter>\n\n#include "platform/qt/pdf_canvas_qt.h"\n', []),
    ("", "foundation/qt/base_forms.h", '#include <QDialog>\n', []),
    ("", "shell/main_window/main_form.h", '#include <QMainWindow>\n\n#include "editor/qt/document_form.h"\n', []),
    ("", "tests/editor/ruler_test.cpp", '#include <QMouseEvent>\n\n#include "editor/qt/ruler_widget.h"\n', []),
]


def Run(root, *args):
    return subprocess.run([sys.executable, SCRIPT, "--root", root, *args], capture_output=True, text=True)


class IncludeOrderTest(unittest.TestCase):
    def test_cases(self):
        for name, path, others, before, after in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for p in [path] + others:
                    os.makedirs(os.path.dirname(os.path.join(root, p)), exist_ok=True)
                for p in others:
                    open(os.path.join(root, p), "w").close()
                full = os.path.join(root, path)
                with open(full, "w") as f:
                    f.write(before)
                check = Run(root)
                self.assertEqual(check.returncode, 0 if after is None else 1, check.stdout + check.stderr)
                if after is not None:
                    self.assertIn(path, check.stdout.split())
                Run(root, "--fix")
                with open(full) as f:
                    fixed = f.read()
                self.assertEqual(fixed, before if after is None else after)
                again = Run(root)
                self.assertEqual(again.returncode, 0, again.stdout)
                Run(root, "--fix")
                with open(full) as f:
                    self.assertEqual(f.read(), fixed)


class LayerCheckTest(unittest.TestCase):
    def test_cases(self):
        for name, path, text, refused in SEAM_CASES:
            with self.subTest(name or path), tempfile.TemporaryDirectory() as root:
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full))
                with open(full, "w") as f:
                    f.write(text)
                check = Run(root)
                lines = [int(l.split(":")[1]) for l in check.stdout.split("\n") if l.startswith(path + ":")]
                self.assertEqual(lines, refused, check.stdout)
                self.assertEqual(check.returncode, 1 if refused else 0, check.stdout + check.stderr)
                # Nothing to put in order, so --fix leaves the file as it is and still fails it.
                fix = Run(root, "--fix")
                self.assertEqual(fix.returncode, 1 if refused else 0, fix.stdout)
                with open(full) as f:
                    self.assertEqual(f.read(), text)


if __name__ == "__main__":
    unittest.main()
