#!/usr/bin/env python3
"""Checks that the libraries below shell/ reach files, processes and the clock only through platform/.

scripts/check_includes.py refuses such calls by their text; this reads what the compiled code
calls instead (the undefined symbols of each static archive, `nm -u`), which no other spelling of a
call gets past: a call through a macro, an alias or a using-declaration names the same symbol.
The archives checked are those of the layers in BELOW_SHELL, their qt/ libraries included, that
the build tree holds (BUILD/<layer>/lib*.a); platform/ implements these calls, and shell/,
drivers/, tests/ and the tools may make them.

A sanitizer build checks the same: its archives call the sanitizers' hooks (__asan_*, __ubsan_*),
never a system call in their place.

Usage: scripts/check_symbols.py [BUILD...]   (default: build/dev and build/test, those that exist)
Prints each refused call as archive: object: symbol, and exits 1 when there is one (2 when a build
tree holds no archive of these layers).
"""

import argparse
import glob
import os
import re
import subprocess
import sys

BELOW_SHELL = ["foundation", "document", "formats", "editor", "dialogs"]

# The C library's calls that name a path, open or list a file, or change or tell the working
# folder, in their plain, 64-bit, fortified (_FORTIFY_SOURCE) and older-glibc (__xstat) forms.
FILE_CALLS = {
    "open", "open64", "__open_2", "__open64_2", "openat", "openat64", "__openat_2", "__openat64_2",
    "creat", "creat64",
    "stat", "stat64", "lstat", "lstat64", "fstatat", "fstatat64", "statx",
    "__xstat", "__xstat64", "__lxstat", "__lxstat64", "__fxstatat", "__fxstatat64",
    "access", "faccessat", "euidaccess", "eaccess",
    "unlink", "unlinkat", "remove", "rename", "renameat", "renameat2",
    "mkdir", "mkdirat", "rmdir",
    "opendir", "fdopendir", "readdir", "readdir64", "scandir", "scandir64", "nftw", "ftw",
    "realpath", "__realpath_chk", "readlink", "__readlink_chk", "readlinkat", "symlink", "link",
    "chmod", "fchmodat", "chown", "lchown", "truncate", "truncate64",
    "getcwd", "__getcwd_chk", "get_current_dir_name", "chdir", "fchdir",
    "fopen", "fopen64", "freopen", "freopen64",
    "mkstemp", "mkstemp64", "mkostemp", "mkdtemp", "tmpfile", "tmpfile64",
}
# Loading code and starting programs.
PROCESS_CALLS = {
    "dlopen", "dlmopen", "dlsym", "dlvsym", "dlclose",
    "fork", "vfork", "execv", "execve", "execvp", "execvpe", "execl", "execle", "execlp", "fexecve",
    "posix_spawn", "posix_spawnp", "system", "popen",
}
# Reads of the clock: tests set the time through platform/clock.h.
CLOCK_CALLS = {"clock_gettime", "gettimeofday", "time", "ftime", "clock", "timespec_get"}

# The same in C++ and Qt, by the demangled name's beginning.
CLASS_CALLS = [
    (re.compile(r"^std::chrono::(?:_V2::)?\w+_clock::now\("), "a read of the clock"),
    (re.compile(r"^std::basic_(?:i|o)?f(?:stream|ilebuf)<"), "a file stream"),
    (re.compile(r"^Q(?:File|Dir|FileInfo|SaveFile|TemporaryFile|TemporaryDir|DirIterator|LockFile)::"),
     "a Qt file class"),
]
# std::filesystem, but for what check_includes.py allows there: paths (their members, and the
# errors a path's parts throw) and making one absolute or telling the working folder, which read
# no disk.
FILESYSTEM = re.compile(r"^std::filesystem::(?:__cxx11::)?(\w+)")
FILESYSTEM_ALLOWED = {"path", "absolute", "current_path", "filesystem_error"}


def Refusal(mangled, demangled):
    """Why the symbol is refused, or None."""
    if mangled in FILE_CALLS:
        return "a file call"
    if mangled in PROCESS_CALLS:
        return "a process call"
    if mangled in CLOCK_CALLS:
        return "a read of the clock"
    for pattern, why in CLASS_CALLS:
        if pattern.match(demangled):
            return why
    m = FILESYSTEM.match(demangled)
    if m and m.group(1) not in FILESYSTEM_ALLOWED:
        return "std::filesystem"
    return None


def UndefinedSymbols(archive):
    """(object, mangled, demangled) of every undefined symbol in the archive."""
    def Run(extra):
        out = subprocess.run(["nm", "-u", "-A"] + extra + [archive], check=True, capture_output=True,
                             text=True).stdout
        rows = []
        for line in out.splitlines():
            # "archive.a:object.o:                 U symbol"
            head, sep, sym = line.rpartition(" U ")
            if not sep:
                continue
            obj = head.strip().rstrip(":")
            obj = obj[len(archive) + 1:] if obj.startswith(archive + ":") else obj
            rows.append((obj, sym.strip()))
        return rows
    plain = Run([])
    demangled = Run(["-C"])
    if len(plain) != len(demangled):
        sys.exit("nm listed %s differently with and without -C" % archive)
    return [(obj, sym, d[1]) for (obj, sym), d in zip(plain, demangled)]


def Archives(build):
    found = []
    for layer in BELOW_SHELL:
        found += sorted(glob.glob(os.path.join(build, layer, "**", "lib*.a"), recursive=True))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("builds", nargs="*", help="build trees (default: build/dev and build/test)")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    builds = args.builds or [b for b in (os.path.join(root, "build/dev"), os.path.join(root, "build/test"))
                             if os.path.isdir(b)]
    if not builds:
        print("check_symbols: no build tree (build/dev or build/test)", file=sys.stderr)
        return 2
    refused = 0
    for build in builds:
        archives = Archives(build)
        if not archives:
            print("check_symbols: %s holds no archive of %s" % (build, ", ".join(BELOW_SHELL)), file=sys.stderr)
            return 2
        for archive in archives:
            for obj, mangled, demangled in UndefinedSymbols(archive):
                why = Refusal(mangled, demangled)
                if why:
                    print("%s: %s: %s (%s; go through platform/)" % (os.path.relpath(archive), obj, demangled, why))
                    refused += 1
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
