#!/usr/bin/env python3
"""A slow link between the terminal this runs on and a command on a pseudo-terminal of its own.

Usage: slow_relay.py [--mute] DELAY COMMAND
Runs COMMAND (a shell command) as the session leader of a new pseudo-terminal of the same size and
relays every byte between it and this terminal, each held back DELAY seconds in either direction,
as an SSH session over a slow link does. With --mute the terminal never answers a question: the
cursor position and device attributes requests are taken out of what the command sends. Ends with
the command's exit status once the command has ended and all its output is relayed.
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time
import tty

QUESTIONS = (b"\x1b[6n", b"\x1b[c")


def start(command):
    """The command on a new pseudo-terminal of this terminal's size: (pid, master side)."""
    master, slave = pty.openpty()
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, struct.pack("HHHH", 0, 0, 0, 0))
    fcntl.ioctl(slave, termios.TIOCSWINSZ, size)
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.execvp("sh", ["sh", "-c", command])
    os.close(slave)
    return pid, master


def main():
    arguments = sys.argv[1:]
    mute = arguments[0] == "--mute"
    if mute:
        arguments.pop(0)
    delay, command = float(arguments[0]), arguments[1]
    saved = termios.tcgetattr(0)
    tty.setraw(0)  # every byte passes as it is, both ways
    pid, master = start(command)
    held = {master: [], 1: []}  # bytes on their way to each side: (due time, bytes)
    status = None
    output_open = True
    try:
        while output_open or held[1] or held[master]:
            now = time.monotonic()
            for fd in (master, 1):
                while held[fd] and held[fd][0][0] <= now:
                    os.write(fd, held[fd].pop(0)[1])
            waits = [due - now for fd in (master, 1) for due, _ in held[fd][:1]]
            readable = [0] + ([master] if output_open else [])
            ready, _, _ = select.select(readable, [], [], max(0.0, min(waits + [0.05])))
            for fd in ready:
                try:
                    data = os.read(fd, 4096)
                except OSError:
                    data = b""
                if fd == master and not data:
                    output_open = False
                    continue
                if fd == master and mute:
                    for question in QUESTIONS:
                        data = data.replace(question, b"")
                held[1 if fd == master else master].append((time.monotonic() + delay, data))
            if status is None:
                done, status_now = os.waitpid(pid, os.WNOHANG)
                if done:
                    status = status_now
    finally:
        termios.tcsetattr(0, termios.TCSANOW, saved)
    if status is None:
        _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
