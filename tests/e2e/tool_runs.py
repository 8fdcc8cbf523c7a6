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

    def left_behind(self, folder, close_terminals=lambda: None, ends_on_hang_up=False,
                    grace=1.0, hang_up_grace=2.0):
        """Ends a test's runs in `folder` and reports those left behind (empty when none was).
        Runs the test ended itself must be gone (after `grace` seconds) before its terminals
        close; `close_terminals` then closes them, and runs meant to end on that hang-up (all of
        them when `ends_on_hang_up`) must be gone `hang_up_grace` seconds later. Every run still
        there at either look is killed."""
        report = []
        if not ends_on_hang_up:
            before = self.wait_gone(folder, grace)
            self._kill(before)
            if before:
                report.append("runs of the tool outlived their test: %s" % before)
        close_terminals()
        after = self.wait_gone(folder, hang_up_grace)
        self._kill(after)
        if after:
            report.append("runs of the tool outlived the hang-up of their terminals: %s" % after)
        return "; ".join(report)

    @staticmethod
    def _kill(pids):
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
