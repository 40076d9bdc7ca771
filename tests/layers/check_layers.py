#!/usr/bin/python3
"""The folders are layers, each using only those below it: no file includes from a
folder above its own, and no CMake target links a target of a folder above its own.
The machine reads no environment and no wall clock, and never sleeps: those belong to
the host and the entry wrapper.

usage: check_layers.py SOURCE_DIR TARGETS_FILE   check the tree and the build's targets
       check_layers.py --self-test               plant violations in a scratch tree
TARGETS_FILE has one target a line: name, folder, type and the libraries it links,
separated by tabs (tests/layers/CMakeLists.txt writes it at configure time)."""

import os
import re
import sys
import tempfile

# What each folder may use besides itself. Folders not named here (tests, bench, fuzz,
# examples) sit on top and may use anything, but nothing may use them.
MAY_USE = {
    "common": set(),
    "machine": {"common"},
    "host": {"machine", "common"},
    "program": {"host", "machine", "common"},
    "bgi": {"machine", "common"},
    "ega": {"bgi", "machine", "common"},
    "vga": {"bgi", "machine", "common"},
    "cutters": {"bgi", "ega", "vga", "machine", "common"},
    "tools": {"common"},
    "assets": {"tools", "common"},
    "web": {"program", "host", "machine", "common", "tools"},
}
# A program of these folders is started by the entry wrapper: its main.cpp includes
# program/program.h and its executable links the wrapper.
ENTRY_FOLDERS = {"bgi", "ega", "vga", "cutters"}
ENTRY_INCLUDE = "program/program.h"
SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
KNOWN = set(MAY_USE) | {"tests", "bench", "fuzz", "examples"}


def folder_of(relative_path):
    first = relative_path.replace("\\", "/").split("/", 1)[0]
    return first if first in KNOWN else None


def include_faults(root):
    faults = []
    for folder in sorted(MAY_USE):
        top = os.path.join(root, folder)
        for here, dirs, files in os.walk(top):
            dirs[:] = sorted(d for d in dirs if d not in ("node_modules", "dist"))
            for name in sorted(files):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                path = os.path.join(here, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    target = folder_of(included)
                    if target is None:  # a path relative to the including file
                        resolved = os.path.relpath(
                            os.path.normpath(os.path.join(here, included)), root)
                        target = folder_of(resolved)
                    if target is None or target == folder or target in MAY_USE[folder]:
                        continue
                    if (name == "main.cpp" and folder in ENTRY_FOLDERS
                            and included == ENTRY_INCLUDE):
                        continue
                    faults.append("%s includes %s: %s/ may not use %s/" % (
                        os.path.relpath(path, root), included, folder, target))
    return faults


# Calls that read the environment or the wall clock, or sleep.
OUTSIDE_WORLD = re.compile(
    r"\b(?:secure_)?getenv\b|\btime\s*\(|\b(?:system|steady|high_resolution)_clock\b"
    r"|\blocaltime(?:_r)?\b|\bgettimeofday\b|\bclock_gettime\b|\bsleep_(?:for|until)\b"
    r"|\b(?:u|nano)?sleep\s*\(")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.DOTALL)
SEALED_FOLDERS = ("machine",)


def outside_world_faults(root):
    faults = []
    for folder in SEALED_FOLDERS:
        for here, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                path = os.path.join(here, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    code = COMMENT.sub("", f.read())
                for call in OUTSIDE_WORLD.findall(code):
                    faults.append("%s calls %s: %s/ reads no environment or clock" % (
                        os.path.relpath(path, root), call.strip(), folder))
    return faults


GENEX = re.compile(r"\$<(?:LINK_ONLY|BUILD_INTERFACE):([^>]*)>")


def link_faults(targets_file):
    targets = {}
    with open(targets_file, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 3:
                continue
            name, folder, kind = fields[:3]
            libs = GENEX.sub(r"\1", fields[3] if len(fields) > 3 else "")
            targets[name] = (folder, kind, sorted({l for l in libs.split(";") if l}))
    faults = []
    for name, (folder, kind, libs) in sorted(targets.items()):
        if folder not in MAY_USE:
            continue
        for lib in libs:
            if lib not in targets:  # a system library or an imported target
                continue
            lib_folder = targets[lib][0]
            if lib_folder == folder or lib_folder in MAY_USE[folder]:
                continue
            if (kind == "EXECUTABLE" and folder in ENTRY_FOLDERS
                    and lib_folder == "program"):
                continue
            faults.append("target %s (%s/) links %s (%s/)" % (name, folder, lib, lib_folder or "."))
    return faults


def self_test():
    """Each planted violation must be reported, and the clean tree must pass."""
    def tree(files, targets):
        root = tempfile.mkdtemp(prefix="layers-")
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        listing = os.path.join(root, "targets.txt")
        with open(listing, "w", encoding="utf-8") as f:
            f.write("".join("\t".join(t) + "\n" for t in targets))
        return include_faults(root) + outside_world_faults(root) + link_faults(listing)

    clean_files = {
        "machine/machine.h": '#include "common/rgb8.h"\n// never sleep_for(), no time(nullptr)\n'
                             'uint64_t time_of_tick(uint64_t n);\n',
        "host/hosts.h": '#include "machine/machine.h"\n#include "host/window.h"\n',
        "ega/egademo/main.cpp": '#include "program/program.h"\n#include "ega/pcx16.h"\n',
        "vga/screen256.cpp": '#include "vga/screen256.h"\n#include <vector>\n',
    }
    clean_targets = [
        ("a000_png", "common", "STATIC_LIBRARY", "PNG::PNG"),
        ("a000_machine", "machine", "STATIC_LIBRARY", "a000_png"),
        ("a000_host", "host", "STATIC_LIBRARY", "a000_machine;$<LINK_ONLY:SDL2::SDL2>"),
        ("a000_program", "program", "STATIC_LIBRARY", "a000_host"),
        ("a000_ega_pages", "ega", "STATIC_LIBRARY", "a000_machine"),
        ("a000_vga_screen", "vga", "STATIC_LIBRARY", "a000_machine"),
        ("egademo", "ega", "EXECUTABLE", "a000_ega_pages;a000_program"),
    ]
    failures = []
    found = tree(clean_files, clean_targets)
    if found:
        failures.append("clean tree reported: %s" % found)
    planted_includes = {
        "machine/bios.cpp": '#include "host/window.h"\n',
        "machine/font/psf.cpp": '#include "../../program/settings.h"\n',
        "host/script.cpp": '#include "program/settings.h"\n',
        "host/window.cpp": '#include "vga/screen256.h"\n',
        "ega/pcx16.cpp": '#include "vga/pcx256_reader.h"\n',
        "vga/sprites256.cpp": '#include "ega/sprites16.h"\n',
        "bgi/graphics.cpp": '#include "host/hosts.h"\n',
        "vga/screen256.h": '#include "program/program.h"\n',
        "cutters/framecut16/pcxkit.cpp": '#include "host/hosts.h"\n',
        "tools/pcxfile/pcx.cpp": '#include "machine/api.h"\n',
        "common/png_codec.cpp": '  #  include "tests/support/run.h"\n',
        "machine/clock.cpp": 'const char* v = std::getenv("A000_SPEED");\n',
        "machine/font/mkfont.cpp": 'auto t = std::chrono::system_clock::now();\n',
        "machine/dos.cpp": 'uint32_t seed = uint32_t(time (nullptr));\n',
        "machine/machine.cpp": 'std::this_thread::sleep_for(1ms);\n',
    }
    for path, text in planted_includes.items():
        found = tree(dict(clean_files, **{path: text}), clean_targets)
        if len(found) != 1 or not found[0].startswith(path):
            failures.append("planted %s -> %s: reported %s" % (path, text.strip(), found))
    planted_links = [
        ("a000_machine", "machine", "STATIC_LIBRARY", "a000_host"),
        ("a000_host", "host", "STATIC_LIBRARY", "$<LINK_ONLY:a000_program>"),
        ("a000_ega_pages", "ega", "STATIC_LIBRARY", "a000_vga_screen"),
        ("a000_vga_screen", "vga", "STATIC_LIBRARY", "a000_program"),
        ("a000_png", "common", "STATIC_LIBRARY", "a000_machine"),
    ]
    for planted in planted_links:
        targets = [t for t in clean_targets if t[0] != planted[0]] + [planted]
        found = tree(clean_files, targets)
        if len(found) != 1 or not found[0].startswith("target %s " % planted[0]):
            failures.append("planted link %s -> %s: reported %s" % (planted[0], planted[3], found))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 3:
        print(__doc__)
        return 2
    faults = include_faults(argv[1]) + outside_world_faults(argv[1]) + link_faults(argv[2])
    for fault in faults:
        print(fault)
    if not faults:
        print("every layer uses only the layers below it")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
