#!/usr/bin/env python3
"""Checks that every source file opens with its includes in the one order the project uses.

The leading include block of a file is, in this order, one group each, separated by one blank line:
  1. the file's own header: a .cpp's .h beside it, or the header in the same layer folder whose name
     the .cpp's name extends (editor/qt/document_form_drop.cpp -> editor/qt/document_form.h); for a
     test, the header it tests (tests/editor/ruler_test.cpp -> editor/ruler.h, a widget's
     tests/editor/document_form_test.cpp -> editor/qt/document_form.h, and from the tests of a
     layer's models tests/editor_models/ruler_test.cpp -> editor/ruler.h);
  2. the standard library: <name> without a dot, and the C library's <name.h> (glibc, POSIX);
  3. Qt: <Q...>;
  4. the other system libraries (<png.h>, <gtest/gtest.h> ...);
  5. the project's own headers ("..."), by layer from the bottom up (platform, foundation, document,
     formats, editor, dialogs, shell, drivers, tests, then the rest).
Inside a group the headers are sorted by name, and each header appears once. A comment on the lines
right above an include belongs to it and moves with it. The block ends at the first line that is not
an include, a comment or a blank line, or at "// clang-format off": includes under #if, includes
after code and includes whose order is pinned that way are left alone.

It also keeps the layers apart, in every line of a file, not only the leading block:
  - a layer includes only its own and the layers below it (LAYERS, bottom first);
  - a wing of shell/ (commands/, documents/, toolbars/ ...) includes none of the wings SHELL_WINGS
    keeps from it;
  - the layers below shell/ reach files and the clock only through platform/: a call of
    DIRECT_FILE_CALLS in foundation/, document/, formats/, editor/ or dialogs/ is refused. platform/ implements them, and
    shell/, drivers/, tests/, tools/, bench/ and fuzz/ may make them;
  - the layers of NO_TOOLKIT build without Qt but for their qt/ folders: a file outside a qt/ folder
    there that includes a Qt header (<Q...>) or a header of a qt/ folder is refused, so that the
    library of its folder (qm_editor, qm_dialogs ...) links no Qt and its tests need no display.
These three cannot be fixed by the script.

Usage: scripts/check_includes.py [--fix] [--root DIR] [FILE...]
Lists the files whose block is out of order, and each refused include or call as file:line, and exits
1 when there is one; with --fix, rewrites the out-of-order blocks in place instead and exits 1 only
for what is left.
"""

import argparse
import os
import re
import sys

FOLDERS = ["platform", "foundation", "document", "formats", "editor", "dialogs", "shell", "drivers",
           "tools", "tests", "bench", "fuzz"]
LAYERS = ["platform", "foundation", "document", "formats", "editor", "dialogs", "shell", "drivers",
          "tests"]
SOURCE_SUFFIXES = (".cpp", ".h")
# The layers whose libraries link no toolkit; each keeps its Qt code in a qt/ folder of its own
# (platform/qt/, foundation/qt/, editor/qt/, dialogs/qt/) with a library of its own.
NO_TOOLKIT = ["platform", "foundation", "document", "formats", "editor", "dialogs"]
TOOLKIT_FOLDER = "qt"
# The shell's wings, and the wings each may not include: what lies below the main window (the
# document dispatcher, the toolbars, the commands) does not reach up into it or into the dialogs
# that run over it. startup/ registers every part's steps, and the main window and the dialog
# adapters use every wing below them.
SHELL_WINGS = {
    "commands": ["documents", "toolbars"],
    "documents": ["commands", "dialog_adapters", "main_window", "toolbars"],
    "toolbars": ["dialog_adapters", "documents", "main_window", "startup"],
    "dialog_adapters": [],
    "main_window": [],
    "startup": [],
}

# The layers whose files reach the file system only through platform/.
BELOW_SHELL = ["foundation", "document", "formats", "editor", "dialogs"]
# What counts as a direct file call there: the calls that name a path or open a file, as they are
# written in this tree. Reading and writing an open descriptor is not listed: the descriptor has to
# come from one of these first.
DIRECT_FILE_CALLS = [
    # Paths and the working folder are the process's, not the disk's: path, absolute and
    # current_path may stay.
    (re.compile(r"\bstd::filesystem::(?!(?:path|absolute|current_path)\b)\w+|=\s*std::filesystem\s*;"),
     "std::filesystem"),
    (re.compile(r"\bstd::(?:basic_)?(?:i|o)?f(?:stream|ilebuf)\b"), "a file stream"),
    (re.compile(r"(?<![\w.>])(?:std::|::)?f(?:re)?open\s*\("), "fopen"),
    (re.compile(r"(?<![\w>])::(?:open|openat|creat|stat|lstat|access|unlink|remove|rename|mkdir|rmdir|"
                r"opendir|realpath|readlink|symlink|link|chmod|truncate)\s*\("), "a POSIX file call"),
    (re.compile(r"\bQ(?:File|Dir|FileInfo|SaveFile|TemporaryFile|TemporaryDir|DirIterator|LockFile)\b"),
     "a Qt file class"),
    # The clock is the system's too: tests set the time through platform/clock.h.
    (re.compile(r"\b\w+_clock::now\b"), "a read of the clock"),
    (re.compile(r"(?<![\w.>])(?:std::|::)?time\s*\("), "a read of the clock"),
]

# The C library's headers as glibc installs them, and the POSIX ones beside them.
C_LIBRARY = {
    "aio.h", "alloca.h", "arpa/inet.h", "assert.h", "byteswap.h", "complex.h", "cpio.h", "ctype.h",
    "dirent.h", "dlfcn.h", "endian.h", "err.h", "errno.h", "execinfo.h", "fcntl.h", "fenv.h",
    "float.h", "fnmatch.h", "ftw.h", "getopt.h", "glob.h", "grp.h", "iconv.h", "ifaddrs.h",
    "inttypes.h", "iso646.h", "langinfo.h", "libgen.h", "libintl.h", "limits.h", "link.h",
    "locale.h", "malloc.h", "math.h", "memory.h", "monetary.h", "mqueue.h", "netdb.h",
    "netinet/in.h", "netinet/tcp.h", "nl_types.h", "poll.h", "pthread.h", "pwd.h", "regex.h",
    "sched.h", "search.h", "semaphore.h", "setjmp.h", "signal.h", "spawn.h", "stdalign.h",
    "stdarg.h", "stdatomic.h", "stdbool.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h",
    "stdnoreturn.h", "string.h", "strings.h", "syslog.h", "tar.h", "termios.h", "tgmath.h",
    "threads.h", "time.h", "uchar.h", "ucontext.h", "unistd.h", "utime.h", "utmp.h", "wchar.h",
    "wctype.h", "wordexp.h",
}

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
GUARD_IFNDEF_RE = re.compile(r"^\s*#\s*ifndef\s+(\w+)\s*$")
GUARD_DEFINE_RE = re.compile(r"^\s*#\s*define\s+(\w+)\s*$")
PRAGMA_ONCE_RE = re.compile(r"^\s*#\s*pragma\s+once\b")
# Marks includes whose order is a real dependency (a library header that needs another first).
CLANG_FORMAT_OFF_RE = re.compile(r"^//\s*clang-format\s+off\b")

OWN, STANDARD, QT, SYSTEM, PROJECT = range(5)


class Include:
    def __init__(self, line, delimiter, name, comments):
        self.Line = line          # the include line as written, trailing comment and all
        self.Delimiter = delimiter
        self.Name = name
        self.Comments = comments  # the comment lines right above it

    def Spelling(self):
        return self.Delimiter + self.Name + (">" if self.Delimiter == "<" else '"')


def GroupOf(inc, ownHeader):
    if inc.Delimiter == '"':
        return OWN if inc.Name == ownHeader else PROJECT
    if inc.Name.startswith("Q"):
        return QT
    if "." not in inc.Name or inc.Name in C_LIBRARY or inc.Name.startswith("sys/"):
        return STANDARD
    return SYSTEM


def ProjectRank(name):
    layer = name.split("/", 1)[0]
    return LAYERS.index(layer) if layer in LAYERS else len(LAYERS)


def SortKey(inc, ownHeader):
    group = GroupOf(inc, ownHeader)
    return (group, ProjectRank(inc.Name) if group == PROJECT else 0, inc.Name)


def OwnHeaderCandidates(relPath, root):
    """The headers a .cpp may call its own, best first."""
    if not relPath.endswith(".cpp"):
        return []
    folder, base = os.path.split(relPath)
    stem = base[: -len(".cpp")]
    beside = (folder + "/" if folder else "") + stem + ".h"
    if os.path.isfile(os.path.join(root, beside)):
        return [beside]
    found = []
    # A test's own header is the one it tests: tests/editor/ruler_test.cpp -> editor/ruler.h.
    if folder.startswith("tests/") and stem.endswith("_test"):
        folder = folder[len("tests/"):]
        # The tests of a layer's models, without the toolkit, test the layer's own headers.
        if "/" not in folder and folder.endswith("_models"):
            folder = folder[: -len("_models")]
        stem = stem[: -len("_test")]
        found.append(folder + "/" + stem + ".h")
        # A layer split into wings keeps its tests in one folder: tests/shell/command_manager_test.cpp
        # -> shell/commands/command_manager.h.
        layerDir = os.path.join(root, folder)
        if os.path.isdir(layerDir):
            for wing in sorted(os.listdir(layerDir)):
                if os.path.isfile(os.path.join(layerDir, wing, stem + ".h")):
                    found.append(folder + "/" + wing + "/" + stem + ".h")
        # A widget's test: tests/editor/ruler_widget_test.cpp -> editor/qt/ruler_widget.h.
        found.append(folder + "/" + TOOLKIT_FOLDER + "/" + stem + ".h")
    # A part of a larger unit: the header whose name the file's name extends at a "_", in the same
    # folder or at the top of the same layer.
    folders = [folder]
    layerTop = folder.split("/", 1)[0]
    if layerTop != folder:
        folders.append(layerTop)
    parts = stem.split("_")
    for n in range(len(parts) - 1, 0, -1):
        prefix = "_".join(parts[:n])
        for f in folders:
            found.append(f + "/" + prefix + ".h")
    return found


def SplitBlock(lines):
    """Finds the leading include block: (first, last) line indexes, or None when there is none."""
    i = 0
    n = len(lines)
    inBlockComment = False
    # The prologue: the file's comment, #pragma once or an include guard, blank lines.
    while i < n:
        s = lines[i].strip()
        if inBlockComment:
            if "*/" in s:
                inBlockComment = False
            i += 1
            continue
        if not s or s.startswith("//"):
            i += 1
            continue
        if s.startswith("/*"):
            if "*/" not in s[2:]:
                inBlockComment = True
            i += 1
            continue
        if PRAGMA_ONCE_RE.match(s):
            i += 1
            continue
        m = GUARD_IFNDEF_RE.match(s)
        if m:
            j = i + 1
            while j < n and not lines[j].strip():
                j += 1
            d = GUARD_DEFINE_RE.match(lines[j].strip()) if j < n else None
            if d and d.group(1) == m.group(1):
                i = j + 1
                continue
        break
    if i >= n or not INCLUDE_RE.match(lines[i]):
        return None
    first = i
    last = i
    inBlockComment = False
    while i < n:
        s = lines[i].strip()
        if inBlockComment:
            if "*/" in s:
                inBlockComment = False
            i += 1
            continue
        if INCLUDE_RE.match(lines[i]):
            last = i
        elif CLANG_FORMAT_OFF_RE.match(s):
            break
        elif s.startswith("/*"):
            if "*/" not in s[2:]:
                inBlockComment = True
        elif s and not s.startswith("//"):
            break
        i += 1
    return first, last


def ParseBlock(blockLines):
    includes = []
    pending = []
    for line in blockLines:
        m = INCLUDE_RE.match(line)
        if m:
            includes.append(Include(line.rstrip(), m.group(1), m.group(2).strip(), pending))
            pending = []
        elif line.strip():
            pending.append(line.rstrip())
    return includes


def OrderedBlock(includes, ownHeader):
    seen = {}
    unique = []
    for inc in includes:
        key = inc.Spelling()
        if key in seen:
            # A second copy goes; a comment it carried stays with the first.
            seen[key].Comments.extend(inc.Comments)
            continue
        seen[key] = inc
        unique.append(inc)
    unique.sort(key=lambda inc: SortKey(inc, ownHeader))
    out = []
    group = None
    for inc in unique:
        g = GroupOf(inc, ownHeader)
        if group is not None and g != group:
            out.append("")
        group = g
        out.extend(inc.Comments)
        out.append(inc.Line)
    return out


def Process(path, relPath, root, fix):
    """Returns True when the file's block was in order; with fix, puts it in order."""
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    newline = "\r\n" if "\r\n" in text else "\n"
    endsWithNewline = text.endswith("\n")
    lines = text.split(newline)
    if endsWithNewline:
        lines.pop()
    span = SplitBlock(lines)
    if span is None:
        return True
    first, last = span
    block = lines[first:last + 1]
    includes = ParseBlock(block)
    names = {inc.Name for inc in includes if inc.Delimiter == '"'}
    ownHeader = next((c for c in OwnHeaderCandidates(relPath, root) if c in names), None)
    wanted = OrderedBlock(includes, ownHeader)
    if [l.rstrip() for l in block] == wanted:
        return True
    if fix:
        lines[first:last + 1] = wanted
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(newline.join(lines) + (newline if endsWithNewline else ""))
    return False


def CodeOf(line, inBlockComment):
    """The line without its comments and string literals, and whether a block comment goes on."""
    out = []
    i = 0
    n = len(line)
    while i < n:
        if inBlockComment:
            end = line.find("*/", i)
            if end < 0:
                return "".join(out), True
            i = end + 2
            inBlockComment = False
        elif line.startswith("//", i):
            break
        elif line.startswith("/*", i):
            inBlockComment = True
            i += 2
        elif line[i] in "\"'":
            quote = line[i]
            i += 1
            while i < n and line[i] != quote:
                i += 2 if line[i] == "\\" else 1
            i += 1
            out.append(quote + quote)
        else:
            out.append(line[i])
            i += 1
    return "".join(out), inBlockComment


def LayerOf(relPath):
    top = relPath.split("/", 1)[0]
    return top if top in LAYERS else None


def InToolkitFolder(relPath):
    return TOOLKIT_FOLDER in relPath.split("/")[:-1]


def ShellWingOf(relPath):
    parts = relPath.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "shell" and parts[1] in SHELL_WINGS else None


def SeamProblems(path, relPath):
    """The includes that run up a layer, across the shell's wings against SHELL_WINGS or bring the
    toolkit where it has no place, and the direct file calls below shell/, as file:line texts."""
    layer = LayerOf(relPath)
    if layer is None:
        return []
    wing = ShellWingOf(relPath)
    problems = []
    belowShell = layer in BELOW_SHELL
    withoutToolkit = layer in NO_TOOLKIT and not InToolkitFolder(relPath)
    inBlockComment = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE_RE.match(line)
            if m and not inBlockComment:
                name = m.group(2).strip()
                if m.group(1) == '"':
                    target = LayerOf(name)
                    if target is not None and LAYERS.index(target) > LAYERS.index(layer):
                        problems.append(f"{relPath}:{number}: {layer}/ includes {name}, a layer above it")
                        continue
                    if wing is not None and ShellWingOf(name) in SHELL_WINGS[wing]:
                        problems.append(f"{relPath}:{number}: shell/{wing}/ includes {name}, of a wing it may not use")
                        continue
                if withoutToolkit and (name.startswith("Q") if m.group(1) == "<" else InToolkitFolder(name)):
                    problems.append(f"{relPath}:{number}: {layer}/ outside {TOOLKIT_FOLDER}/ includes {name}, "
                                    f"a toolkit header; it goes into {layer}/{TOOLKIT_FOLDER}/")
                continue
            code, inBlockComment = CodeOf(line, inBlockComment)
            if not belowShell:
                continue
            for pattern, what in DIRECT_FILE_CALLS:
                if pattern.search(code):
                    problems.append(f"{relPath}:{number}: {what} below shell/; go through platform/")
                    break
    return problems


def SourceFiles(root):
    for folder in FOLDERS:
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            continue
        for dirPath, dirNames, fileNames in os.walk(top):
            dirNames.sort()
            for name in sorted(fileNames):
                if name.endswith(SOURCE_SUFFIXES):
                    full = os.path.join(dirPath, name)
                    yield full, os.path.relpath(full, root).replace(os.sep, "/")


def main():
    parser = argparse.ArgumentParser(description="Checks or fixes the include order of the sources.")
    parser.add_argument("--fix", action="store_true", help="rewrite the include blocks in place")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="the source tree (default: the one this script is in)")
    parser.add_argument("files", nargs="*", help="only these files (paths inside the source tree)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.files:
        files = [(os.path.abspath(f), os.path.relpath(os.path.abspath(f), root).replace(os.sep, "/"))
                 for f in args.files]
    else:
        files = list(SourceFiles(root))
    bad = []
    seam = []
    for full, rel in files:
        if not Process(full, rel, root, args.fix):
            bad.append(rel)
        seam.extend(SeamProblems(full, rel))
    for rel in bad:
        print(rel)
    for problem in seam:
        print(problem)
    if seam:
        print(f"{len(seam)} include(s) or call(s) across the layers", file=sys.stderr)
    if args.fix:
        print(f"{len(bad)} file(s) put in order", file=sys.stderr)
        return 1 if seam else 0
    if bad:
        print(f"{len(bad)} file(s) with includes out of order; scripts/check_includes.py --fix puts them "
              "in order", file=sys.stderr)
    return 1 if bad or seam else 0


if __name__ == "__main__":
    sys.exit(main())
