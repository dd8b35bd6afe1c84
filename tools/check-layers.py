#!/usr/bin/env python3
"""Checks that every folder includes only its own folder and the folders below it.

The order of the folders is the VELLUMORA_FOLDERS list of the top-level CMakeLists.txt, lowest
first. A file of <folder>/ or of tests/<folder>/ belongs to <folder>; an include of
"<other>/..." or "tests/<other>/..." where <other> comes later in the list is a violation, named
with the file and line. tests/fixtures, tests/standin, tests/fuzz and bench are built against
what they include and are not checked.

Usage: tools/check-layers.py [folder...]   (default: every folder)
Exits with 1 when there is a violation, 2 when the folder list cannot be read.
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inc"}


def folder_order():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"set\(\s*VELLUMORA_FOLDERS\s+([^)]*)\)", text)
    if match is None:
        return None
    return match.group(1).split()


def included_folder(path):
    parts = path.split("/")
    if parts[0] == "tests" and len(parts) > 2:
        return parts[1]
    return parts[0] if len(parts) > 1 else None


def violations(folder, rank):
    for base in (ROOT / folder, ROOT / "tests" / folder):
        if not base.is_dir():
            continue
        for file in sorted(base.rglob("*")):
            if file.suffix not in SOURCE_SUFFIXES or not file.is_file():
                continue
            lines = file.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if match is None:
                    continue
                target = included_folder(match.group(1))
                if target in rank and rank[target] > rank[folder]:
                    relative = file.relative_to(ROOT)
                    yield f'{relative}:{number}: includes "{match.group(1)}" of {target}/, above {folder}/'


def main(arguments):
    order = folder_order()
    if not order:
        print("check-layers: no VELLUMORA_FOLDERS list in CMakeLists.txt", file=sys.stderr)
        return 2
    rank = {folder: index for index, folder in enumerate(order)}
    unknown = [name for name in arguments if name not in rank]
    if unknown:
        print(f"check-layers: not a folder of VELLUMORA_FOLDERS: {' '.join(unknown)}", file=sys.stderr)
        return 2
    found = 0
    for folder in arguments or order:
        for message in violations(folder, rank):
            print(message)
            found += 1
    if found:
        print(f"check-layers: {found} include(s) of a folder above the including one", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
