#!/usr/bin/env python3
"""The symbol check on small build trees compiled here: which calls it refuses in which layer,
whatever their spelling, and what it prints.

Usage: scripts/check_symbols_test.py [CXX]   (default: $CXX, else c++)"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_symbols.py")
CXX = os.environ.get("CXX") or "c++"

# Name, {archive path in the build tree: source of its one object}, the lines the check prints.
CASES = [
    (
        "the working folder through an alias, in foundation",
        {"foundation/libqm_foundation.a": """#include <unistd.h>
static auto* const cwd = &::getcwd;
char* Folder(char* b, unsigned long n) { return cwd(b, n); }
"""},
        ["foundation/libqm_foundation.a: a.cpp.o: getcwd (a file call; go through platform/)"],
    ),
    (
        "platform makes the calls",
        {"platform/libqm_platform.a": """#include <dlfcn.h>
#include <unistd.h>
void* Load(const char* p) { char b[64]; ::getcwd(b, sizeof b); return ::dlopen(p, RTLD_NOW); }
""",
         "foundation/libqm_foundation.a": "int Twice(int n) { return 2 * n; }\n"},
        [],
    ),
    (
        "a module loaded and the clock read from a qt/ library",
        {"editor/libqm_editor_qt.a": """#include <chrono>
#include <dlfcn.h>
long long Now() { return std::chrono::system_clock::now().time_since_epoch().count(); }
void* Load(const char* p) { return dlopen(p, RTLD_NOW); }
"""},
        ["editor/libqm_editor_qt.a: a.cpp.o: std::chrono::_V2::system_clock::now() "
         "(a read of the clock; go through platform/)",
         "editor/libqm_editor_qt.a: a.cpp.o: dlopen (a process call; go through platform/)"],
    ),
    (
        "std::filesystem: a path may be taken apart, a file not asked about",
        {"dialogs/libqm_dialogs.a": """#include <filesystem>
#include <string>
std::string Parent(const std::string& s) { return std::filesystem::path(s).parent_path().string(); }
bool There(const std::string& s) { return std::filesystem::exists(s); }
"""},
        ["dialogs/libqm_dialogs.a: a.cpp.o: std::filesystem::status(std::filesystem::__cxx11::path const&) "
         "(std::filesystem; go through platform/)"],
    ),
]


def Build(root, archives):
    for archive, source in archives.items():
        folder = os.path.join(root, os.path.dirname(archive))
        os.makedirs(folder, exist_ok=True)
        src = os.path.join(folder, "a.cpp")
        with open(src, "w") as f:
            f.write(source)
        obj = os.path.join(folder, "a.cpp.o")
        subprocess.run([CXX, "-std=c++20", "-O0", "-c", src, "-o", obj], check=True)
        subprocess.run(["ar", "qc", os.path.join(root, archive), obj], check=True)


def Check(root):
    r = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True, cwd=root)
    return r.returncode, [line for line in r.stdout.splitlines() if line]


class SymbolCheck(unittest.TestCase):
    def test_cases(self):
        for name, archives, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                Build(root, archives)
                code, lines = Check(root)
                self.assertEqual(lines, expected)
                self.assertEqual(code, 1 if expected else 0)

    def test_a_tree_without_archives_is_an_error(self):
        with tempfile.TemporaryDirectory() as root:
            code, _ = Check(root)
            self.assertEqual(code, 2)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        CXX = sys.argv.pop(1)
    unittest.main()
