#!/usr/bin/env python3
"""Checks the shape of the source tree; run by ctest (test "sources") and so by scripts/test.sh.

1. Include arrows. A file under src/<folder> (or its tests under tests/<folder>) may include
   project headers only from the folders its library may use (see src/CMakeLists.txt). The
   build enforces the same arrows at link time; this also catches a header-only use.
2. System headers. Xlib and its extensions (<X11/...>) only in src/capture/x11, and in the
   tests of capture and of the window that drive a real X server (the cursor theme reader
   <X11/Xcursor/...> in src/capture/wayland too); Qt only in src/app and tests/app.
3. Listed sources. Every source file of a folder is listed in that folder's CMakeLists.txt.
4. Formatting. Every source file is clang-format clean (.clang-format at the root).

Prints one line per problem (file:line: what) and exits with 1 when there is any.
"""
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The folders whose headers each folder may include (its own always).
ALLOWED = {
    "manual": [],
    "model": [],
    "spool": ["model"],
    "project": ["model"],
    "web": ["model"],
    "generator": ["model", "web"],
    "capture": ["model", "spool"],
    "capture/x11": ["model", "capture"],
    "capture/wayland": ["model", "capture"],
    "editor": ["model", "spool", "project", "generator", "manual"],
    "app": ["model", "project", "web", "generator", "capture", "capture/x11", "editor", "spool", "manual"],
    # "record" uses the capture logic; the X11 services are a module it loads at run time.
    "cli": ["model", "spool", "project", "web", "generator", "capture", "manual"],
}
# Two-level folders, matched before their parent.
NESTED = ["capture/x11", "capture/wayland"]

# The capture benchmark draws on its own X server, as the capture tests do.
X11_ALLOWED = ["src/capture/x11", "tests/capture", "tests/app", "bench/capture"]
# The Wayland back end reads cursor themes with libXcursor, whose header pulls in Xlib's; it
# opens no display.
XCURSOR_ALLOWED = ["src/capture/wayland"]
QT_ALLOWED = ["src/app", "tests/app"]

SOURCE_EXTENSIONS = (".cpp", ".hpp", ".h", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^Q[A-Za-z]|^Qt[A-Z]")


def folder_of(relative):
    """The source folder a path under src/ or tests/ belongs to ("capture/x11", "model", ...)."""
    parts = relative.split("/")[1:-1]
    path = "/".join(parts)
    for nested in NESTED:
        if path == nested or path.startswith(nested + "/"):
            return nested
    return parts[0] if parts else ""


def included_folder(header):
    for nested in NESTED:
        if header.startswith(nested + "/"):
            return nested
    return header.split("/")[0] if "/" in header else ""


def under(relative, prefixes):
    return any(relative == p or relative.startswith(p + "/") for p in prefixes)


def source_files():
    files = []
    for top in ("src", "tests", "bench", "fuzz"):
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in names:
                if name.endswith(SOURCE_EXTENSIONS):
                    files.append(os.path.relpath(os.path.join(folder, name), ROOT))
    return sorted(files)


def check_includes(relative, problems):
    top = relative.split("/")[0]
    folder = folder_of(relative) if top in ("src", "tests") else ""
    if top == "tests" and folder == "support":
        allowed = {"model", "support"}
    elif folder in ALLOWED:
        allowed = set(ALLOWED[folder]) | {folder}
        if top == "tests":
            allowed.add("support")
    else:
        allowed = None  # bench, fuzz and folders without a library: only the system rules
    directory = os.path.dirname(relative)
    with open(os.path.join(ROOT, relative), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, header = match.groups()
            where = f"{relative}:{number}"
            if kind == "<":
                xcursor = header.startswith("X11/Xcursor/") and under(directory, XCURSOR_ALLOWED)
                if header.startswith("X11/") and not xcursor and not under(directory, X11_ALLOWED):
                    problems.append(f"{where}: <{header}>: Xlib belongs in src/capture/x11")
                if QT_HEADER.match(header) and not under(directory, QT_ALLOWED):
                    problems.append(f"{where}: <{header}>: Qt belongs in src/app")
                continue
            target = included_folder(header)
            if allowed is None or not target:
                continue  # a header beside the file, or a tree without arrows
            if target not in allowed and os.path.isdir(os.path.join(ROOT, "src", target)):
                problems.append(
                    f'{where}: "{header}": {folder} may not use {target} '
                    f"(it may use {', '.join(sorted(allowed - {folder})) or 'nothing'})")


def check_listed(relative, problems):
    """A file must be named in the nearest CMakeLists.txt above it (src and tests only)."""
    if relative.split("/")[0] not in ("src", "tests"):
        return
    directory = os.path.dirname(relative)
    while not os.path.exists(os.path.join(ROOT, directory, "CMakeLists.txt")):
        if "/" not in directory:
            problems.append(f"{relative}:1: no CMakeLists.txt lists it")
            return
        directory = os.path.dirname(directory)
    lists = os.path.join(directory, "CMakeLists.txt")
    with open(os.path.join(ROOT, lists), encoding="utf-8") as text:
        listed = text.read()
    name = os.path.relpath(os.path.join(ROOT, relative), os.path.join(ROOT, directory))
    if not re.search(r"(^|[\s(])" + re.escape(name) + r"($|[\s)])", listed, re.M):
        problems.append(f"{relative}:1: not listed in {lists}")


def check_format(files, problems):
    tool = shutil.which("clang-format")
    if tool is None:
        problems.append("clang-format is not installed (scripts/setup.sh installs it)")
        return
    for start in range(0, len(files), 50):
        batch = [os.path.join(ROOT, f) for f in files[start : start + 50]]
        result = subprocess.run(
            [tool, "--dry-run", "-Werror", *batch], capture_output=True, text=True, cwd=ROOT
        )
        if result.returncode != 0:
            reported = sorted(set(re.findall(r"^(/[^:\n]+):\d+:\d+: error", result.stderr, re.M)))
            for path in reported or batch:
                problems.append(f"{os.path.relpath(path, ROOT)}:1: not clang-format clean")


def main():
    files = source_files()
    problems = []
    for relative in files:
        check_includes(relative, problems)
        check_listed(relative, problems)
    check_format(files, problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) in the source tree", file=sys.stderr)
        return 1
    print(f"{len(files)} source files: include arrows, listing and formatting are clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
