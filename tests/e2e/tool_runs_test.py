#!/usr/bin/env python3
"""The finder of runs left behind (tool_runs.py), on real runs of the built Linux tool.

Usage: tool_runs_test.py [--emulator COMMAND] <path to dunrovik>
Each case leaves a run of the tool waiting at its pause (on a pseudo-terminal of its own) where a
test could leave one, and the finder must report it and end it: in a subfolder of the test's
folder, in a folder reached through a symbolic link, and as a copy of the tool made by the test.
A run meant to end on the hang-up of its terminal is looked for only after it; runs elsewhere and
other programs in the folder are not the test's runs.
"""
import fcntl
import os
import pty
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.dont_write_bytecode = True  # no compiled cache of the helper in the source tree
from tool_runs import ToolRuns  # noqa: E402

TOOL = None  # the path of the tool
EMULATOR = []  # the command prefix that runs it (a cross build's emulator), as words


class ToolRunsTest(unittest.TestCase):
    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="dunrovik-runs-")
        self.runs = ToolRuns(TOOL, EMULATOR)
        self.processes = []
        self.terminals = []  # the terminal of each run, as the end the test holds

    def tearDown(self):
        for terminal in self.terminals:
            try:
                os.close(terminal)
            except OSError:
                pass  # closed by the test: its hang-up
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            process.wait()
        shutil.rmtree(self.base, ignore_errors=True)

    def folder(self, *names):
        path = os.path.join(self.base, *names)
        os.makedirs(path, exist_ok=True)
        with open(os.path.join(path, "MYSTIC.DAT"), "wb") as f:
            f.write(bytes(16))
        return path

    def paused_run(self, folder, program=None):
        """Starts the tool (or `program`, a copy of it) with /P in `folder`, on a terminal of its
        own; returns its id once it waits at the pause (self.terminals[-1] holds its terminal)."""
        master, slave = pty.openpty()
        environment = {name: value for name, value in os.environ.items() if name != "TERM"}

        def controlling_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        process = subprocess.Popen([*EMULATOR, program or TOOL, "7", "/P"], cwd=folder,
                                   stdin=slave, stdout=slave, stderr=slave, env=environment,
                                   preexec_fn=controlling_terminal)
        os.close(slave)
        self.processes.append(process)
        self.terminals.append(master)
        output = b""
        end = time.monotonic() + 30
        while b"Press any key" not in output and time.monotonic() < end:
            output += os.read(master, 4096)
        self.assertIn(b"Press any key", output)
        return process.pid

    def assert_found_and_ended(self, folder, pid):
        self.assertEqual(self.runs.runs_in(folder), [pid])
        report = self.runs.left_behind(folder, grace=0.1)
        self.assertIn(str(pid), report)
        self.assertEqual(self.runs.runs_in(folder), [])
        # The kill is sent, not awaited: the run must end soon after it.
        try:
            self.processes[-1].wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the run left behind was not ended")

    def test_a_run_in_a_subfolder_is_found(self):
        folder = self.folder("test")
        pid = self.paused_run(self.folder("test", "deeper"))
        self.assert_found_and_ended(folder, pid)

    def test_a_run_in_a_folder_reached_through_a_link_is_found(self):
        real = self.folder("real")
        linked = os.path.join(self.base, "linked")
        os.symlink(real, linked)
        pid = self.paused_run(linked)
        # The system names the working folder by its real path, not as the test wrote it.
        self.assertNotEqual(os.readlink("/proc/%d/cwd" % pid), linked)
        self.assert_found_and_ended(linked, pid)

    def test_a_copy_made_by_the_test_is_found_once_named(self):
        folder = self.folder("test")
        copy = os.path.join(self.folder("copies"), "renamed")
        shutil.copy2(TOOL, copy)
        pid = self.paused_run(folder, copy)
        self.assertEqual(self.runs.runs_in(folder), [])  # not the tool until the test names it
        self.runs.add_copy(copy)
        self.assert_found_and_ended(folder, pid)

    def test_a_run_meant_to_end_on_the_hang_up_is_looked_for_after_it(self):
        folder = self.folder("test")
        self.paused_run(folder)
        hang_up = lambda: os.close(self.terminals[-1])  # noqa: E731
        self.assertEqual(self.runs.left_behind(folder, hang_up, ends_on_hang_up=True), "")
        # Ended by the hang-up itself, not killed as one left behind.
        self.assertNotEqual(self.processes[-1].wait(timeout=5), -signal.SIGKILL)

    def test_runs_elsewhere_and_other_programs_are_not_the_tests(self):
        folder = self.folder("test")
        elsewhere = self.paused_run(self.folder("other"))
        other_program = subprocess.Popen(["sleep", "30"], cwd=folder)
        self.processes.append(other_program)
        self.assertEqual(self.runs.left_behind(folder, grace=0.1, hang_up_grace=0.1), "")
        self.assertIsNone(other_program.poll())
        self.assertEqual(self.runs.runs_in(self.base), [elsewhere])


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--emulator":
        EMULATOR = shlex.split(sys.argv.pop(2))
        sys.argv.pop(1)
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv.pop(1))
    result = unittest.main(verbosity=2, exit=False).result
    if result.testsRun == 0:
        sys.exit("no test case ran")
    sys.exit(0 if result.wasSuccessful() and not result.skipped else 1)
