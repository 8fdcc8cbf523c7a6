"""Finds the runs of the built tool that a test left behind, for every script that starts the tool.

A run is a process whose executable is the tool or a copy the test made of it (compared by real
path), or, under user-mode emulation, the emulator started with the tool or such a copy as the
program it runs. It belongs to a folder when its working folder, by real path, is that folder or
lies inside it: a run left in a subfolder, or reached through a symbolic link to the folder, is
found all the same.
"""
import os
import shutil
import signal
import time


class ToolRuns:
    def __init__(self, tool, emulator=()):
        """`tool`: the path of the tool; `emulator`: the command prefix that runs it, as words."""
        self.emulator = list(emulator)
        self.emulator_path = os.path.realpath(shutil.which(emulator[0])) if emulator else None
        self.paths = {os.path.realpath(tool)}

    def add_copy(self, path):
        """Counts the executable at `path` (a test's copy of the tool) as the tool."""
        self.paths.add(os.path.realpath(path))

    def is_run(self, pid):
        """True when process `pid` runs the tool (through the emulator, when there is one)."""
        exe = os.path.realpath("/proc/%s/exe" % pid)
        if not self.emulator:
            return exe in self.paths
        if exe != self.emulator_path:
            return False
        with open("/proc/%s/cmdline" % pid, "rb") as f:
            words = f.read().decode(errors="replace").split("\0")
        if len(words) <= len(self.emulator):
            return False
        program = os.path.join(os.path.realpath("/proc/%s/cwd" % pid), words[len(self.emulator)])
        return os.path.realpath(program) in self.paths

    def runs_in(self, folder):
        """The ids of the runs whose working folder is `folder` or lies inside it."""
        root = os.path.realpath(folder)
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                cwd = os.path.realpath("/proc/%s/cwd" % pid)
                inside = cwd == root or cwd.startswith(root + os.sep)
                if inside and self.is_run(pid):
                    found.append(int(pid))
            except OSError:
                pass  # gone meanwhile, or not ours to look at
        return sorted(found)

    def wait_gone(self, folder, timeout):
        """Polls until no run is left in `folder` or `timeout` seconds passed; the runs left."""
        end = time.monotonic() + timeout
        left = self.runs_in(folder)
        while left and time.monotonic() < end:
            time.sleep(0.02)
            left = self.runs_in(folder)
        return left

    def left_behind(self, folder, close_terminals=lambda: None, grace=1.0, hang_up_grace=2.0):
        """Ends a test's runs in `folder`: the runs the test ended itself must be gone (after
        `grace` seconds) before its terminals close; `close_terminals` then closes them, and the
        runs meant to end on that hang-up must be gone after `hang_up_grace` seconds. Every run
        still there is killed; returns a report of them, empty when none was left."""
        before = self.wait_gone(folder, grace)
        self._kill(before)
        close_terminals()
        after = self.wait_gone(folder, hang_up_grace)
        self._kill(after)
        report = []
        if before:
            report.append("runs of the tool outlived their test: %s" % before)
        if after:
            report.append("runs of the tool outlived the hang-up of their terminals: %s" % after)
        return "; ".join(report)

    def left_behind_hanging_up(self, folder, close_terminals, hang_up_grace=2.0):
        """As left_behind, for a test whose runs are meant to end on the hang-up of their
        terminals: they are looked for only once `close_terminals` has closed them."""
        close_terminals()
        after = self.wait_gone(folder, hang_up_grace)
        self._kill(after)
        return "runs of the tool outlived the hang-up of their terminals: %s" % after if after else ""

    @staticmethod
    def _kill(pids):
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
