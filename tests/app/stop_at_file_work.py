#!/usr/bin/env python3
"""Freezes a program the moment it starts work on a file, so that a test can look at its window
as it stands while the file is read or written.

Usage: stop_at_file_work.py PID PATH created|read
  created: PATH is a folder; the program is stopped when something is created in it (a save
           writes a temporary file there first).
  read:    PATH is a file; the program is stopped when the file is opened.
Prints "watching" once the watch is set, then waits (at most 60 s) and sends the program SIGSTOP;
the caller sends SIGCONT. Exits 1 when nothing happened in time.
"""

import ctypes
import os
import select
import signal
import sys

IN_OPEN = 0x00000020
IN_CREATE = 0x00000100


def main() -> int:
    pid, path, kind = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    mask = {"created": IN_CREATE, "read": IN_OPEN}[kind]
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(os.O_CLOEXEC)
    if fd < 0 or libc.inotify_add_watch(fd, path.encode(), mask) < 0:
        print(f"cannot watch {path}: {os.strerror(ctypes.get_errno())}", file=sys.stderr)
        return 1
    print("watching", flush=True)
    ready, _, _ = select.select([fd], [], [], 60)
    if not ready:
        print(f"nothing was {kind} at {path} within 60 s", file=sys.stderr)
        return 1
    os.kill(pid, signal.SIGSTOP)
    return 0


if __name__ == "__main__":
    sys.exit(main())
