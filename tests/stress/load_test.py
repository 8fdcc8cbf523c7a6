#!/usr/bin/env python3
"""Concurrency and load on the built Linux tool, with real files and real processes.

Usage: load_test.py [--emulator COMMAND] <path to dunrovik>
With --emulator the tool of a cross build runs through that command prefix (e.g. qemu-aarch64).

- Rounds of 64 runs started together on one data file (20 rounds, 5 under emulation), each with
  its own value: every run ends (0 or 70, none hangs), and afterwards the field holds the value
  of a run that ended with 0 (untouched when none did); every other byte and the length stay.
- Runs against a file that another process holds open (read-write, read-only, or locked), and
  against a paused run of the tool that holds the file after a trapped failure: 70 every time,
  the file unchanged. Also when neither run can take a lease (both as a user who neither owns the
  file nor is root), so that only the locks keep the second run out.

Every run is started in a session of its own (no controlling terminal), with standard input from
/dev/null and standard output and error discarded, so nothing shows and nothing waits for keys.
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = None  # the command that starts the tool, as a list of words
RUNS_PER_ROUND = 64
ROUNDS = 20
# Under user-mode emulation every start costs a whole emulator start-up: fewer rounds, the same
# concurrency in each.
ROUNDS_UNDER_EMULATION = 5
LOAD_TIME_LIMIT = 45.0  # seconds for all rounds together; fewer rounds run on a slow machine
RUN_TIMEOUT = 10.0
FIELD = slice(9, 13)


def patterned(length=32):
    return bytes((0x31 + 7 * i) & 0xFF for i in range(length))


def field_value(data):
    return int.from_bytes(data[FIELD], "little", signed=True)


def start_run(directory, arguments):
    return subprocess.Popen([*TOOL, *arguments], cwd=directory, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)


def finish(process, deadline):
    """The exit code, or None when the run did not end in time (it is then killed)."""
    try:
        return process.wait(timeout=max(0.1, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


class LoadTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dunrovik-load-")
        os.chmod(self.dir, 0o755)
        self.path = os.path.join(self.dir, "MYSTIC.DAT")
        self.cleanups = []

    def tearDown(self):
        for cleanup in reversed(self.cleanups):
            cleanup()
        shutil.rmtree(self.dir, ignore_errors=True)

    def write_data(self, content):
        with open(self.path, "wb") as f:
            f.write(content)

    def read_data(self):
        with open(self.path, "rb") as f:
            return f.read()

    def run_once(self, *arguments):
        return finish(start_run(self.dir, arguments), time.monotonic() + RUN_TIMEOUT)

    def test_concurrent_runs_leave_the_value_of_a_successful_run(self):
        before = patterned()
        started = time.monotonic()
        totals = {0: 0, 70: 0}
        rounds = 0
        while rounds < ROUNDS and time.monotonic() - started < LOAD_TIME_LIMIT:
            self.write_data(before)
            values = [1000 + rounds * RUNS_PER_ROUND + i for i in range(RUNS_PER_ROUND)]
            runs = [start_run(self.dir, [str(value)]) for value in values]
            deadline = time.monotonic() + RUN_TIMEOUT
            codes = [finish(run, deadline) for run in runs]
            self.assertNotIn(None, codes, "a run did not end within %ss" % RUN_TIMEOUT)
            self.assertTrue(set(codes) <= {0, 70}, "exit codes %s" % sorted(set(codes)))
            after = self.read_data()
            self.assertEqual(len(after), len(before))
            self.assertEqual(after[:9] + after[13:], before[:9] + before[13:])
            winners = {value for value, code in zip(values, codes) if code == 0}
            if winners:
                self.assertIn(field_value(after), winners)
            else:
                self.assertEqual(after, before)
            for code in codes:
                totals[code] += 1
            rounds += 1
        print("\n%d rounds of %d concurrent runs in %.1f s: %d ended with 0, %d with 70"
              % (rounds, RUNS_PER_ROUND, time.monotonic() - started, totals[0], totals[70]),
              file=sys.stderr)
        self.assertGreater(rounds, 0)

    def assert_runs_refused(self, times=5):
        before = self.read_data()
        for i in range(times):
            self.assertEqual(self.run_once(str(4000 + i)), 70)
            self.assertEqual(self.read_data(), before)

    def hold_in_other_process(self, redirection):
        holder = subprocess.Popen(["bash", "-c", "exec 3%s\"$1\"; echo held; exec sleep 30" % redirection,
                                   "holder", self.path], stdout=subprocess.PIPE,
                                  stdin=subprocess.DEVNULL, text=True)
        self.cleanups.append(lambda: (holder.kill(), holder.wait(), holder.stdout.close()))
        self.assertEqual(holder.stdout.readline().strip(), "held")

    def test_file_open_read_write_in_another_process_refuses_every_run(self):
        self.write_data(patterned())
        self.hold_in_other_process("<>")
        self.assert_runs_refused()

    def test_file_open_read_only_in_another_process_refuses_every_run(self):
        self.write_data(patterned())
        self.hold_in_other_process("<")
        self.assert_runs_refused()

    def tool_for_any_user(self):
        """TOOL with its executable copied where any user may run it: the build folder may lie
        in a folder that only root can enter (a private temporary folder, say)."""
        folder = tempfile.mkdtemp()
        self.cleanups.append(lambda: shutil.rmtree(folder, ignore_errors=True))
        os.chmod(folder, 0o755)
        copy = os.path.join(folder, os.path.basename(TOOL[-1]))
        shutil.copy2(TOOL[-1], copy)
        os.chmod(copy, 0o755)
        return [*TOOL[:-1], copy]

    def start_paused_run(self, shell_command):
        """Runs `shell_command` (ending in a run of the tool with /P) as user 65534 in a tmux pane
        and waits for its pause; returns a function that presses Enter and gives the exit code."""
        socket = os.path.join(self.dir, ".tmux")
        rc_file = os.path.join(self.dir, ".rc")
        script = "cd %s; setpriv --reuid=65534 --regid=65534 --clear-groups bash -c %s; echo $? > %s; sleep 30" % (
            self.dir, shlex.quote(shell_command), rc_file)
        subprocess.run(["tmux", "-S", socket, "new-session", "-d", "-x", "80", "-y", "24",
                        "bash", "--norc", "--noprofile", "-c", script], check=True)
        self.cleanups.append(lambda: subprocess.run(["tmux", "-S", socket, "kill-server"],
                                                    capture_output=True))
        deadline = time.monotonic() + RUN_TIMEOUT
        screen = ""
        while "Press any key" not in screen and time.monotonic() < deadline:
            time.sleep(0.05)
            screen = subprocess.run(["tmux", "-S", socket, "capture-pane", "-p"],
                                    capture_output=True, text=True).stdout
        self.assertIn("Press any key", screen)
        self.paused_screen = screen

        def end():
            subprocess.run(["tmux", "-S", socket, "send-keys", "Enter"], check=True)
            status = ""
            deadline = time.monotonic() + RUN_TIMEOUT
            while not status and time.monotonic() < deadline:
                time.sleep(0.05)
                if os.path.exists(rc_file):
                    with open(rc_file) as f:
                        status = f.read().strip()  # empty until the shell has written it
            return status
        return end

    def test_file_held_by_a_paused_run_refuses_every_run_until_it_ends(self):
        # The paused run holds the file: as an unprivileged user it opens the read-only file
        # read-only, its write fails (70), and the trap's pause keeps the file open.
        before = patterned()
        self.write_data(before)
        os.chmod(self.path, 0o444)
        end = self.start_paused_run("exec %s 7 /P" % shlex.join(self.tool_for_any_user()))
        self.assertIn("*** ABend 70 : Permission denied", self.paused_screen)

        self.assert_runs_refused()

        self.assertEqual(end(), "70")
        self.assertEqual(self.read_data(), before)
        # Released: root may write the read-only file, and now nothing holds it.
        self.assertEqual(self.run_once("9"), 0)
        self.assertEqual(field_value(self.read_data()), 9)

    def test_without_a_lease_the_locks_alone_keep_a_second_run_out(self):
        # Neither run owns the file nor is root, so neither can take a lease. The first opens the
        # file read-write, its write fails on the file-size limit (61), and it pauses with the
        # file open and locked; the second run, as the same user, must end with 70.
        before = patterned()
        self.write_data(before)
        os.chmod(self.dir, 0o777)
        os.chmod(self.path, 0o666)
        tool = self.tool_for_any_user()
        end = self.start_paused_run("ulimit -f 0; exec %s 7 /P" % shlex.join(tool))
        self.assertIn("*** ABend 61 : Disk full", self.paused_screen)

        second = subprocess.run(
            ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *tool, "8"],
            cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True, timeout=RUN_TIMEOUT)
        self.assertEqual(second.returncode, 70)
        self.assertEqual(self.read_data(), before)

        self.assertEqual(end(), "61")
        self.assertEqual(self.read_data(), before)

if __name__ == "__main__":
    emulator = []
    if len(sys.argv) == 4 and sys.argv[1] == "--emulator":
        emulator = shlex.split(sys.argv.pop(2))
        sys.argv.pop(1)
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    TOOL = [*emulator, os.path.abspath(sys.argv.pop(1))]
    if emulator:
        ROUNDS = ROUNDS_UNDER_EMULATION
    if shutil.which("tmux") is None or shutil.which("setpriv") is None or os.geteuid() != 0:
        for name in ("test_file_held_by_a_paused_run_refuses_every_run_until_it_ends",
                     "test_without_a_lease_the_locks_alone_keep_a_second_run_out"):
            setattr(LoadTest, name, unittest.skip("needs tmux, setpriv and root")(getattr(LoadTest, name)))
    result = unittest.main(verbosity=2, exit=False).result
    if result.testsRun == 0:
        sys.exit("no test case ran")
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped else 0)  # 77: CTest reports the test as skipped
