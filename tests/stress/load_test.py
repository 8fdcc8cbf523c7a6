#!/usr/bin/env python3
"""Concurrency and load on the built Linux tool, with real files and real processes.

Usage: load_test.py [--emulator COMMAND] <path to dunrovik> <path to lock_free_stand_in>
With --emulator the tool of a cross build (and the stand-in) runs through that command prefix
(e.g. qemu-aarch64).

- Rounds of 64 runs, each with its own value, held behind a barrier and then let go together on
  one data file (20 rounds, 5 under emulation). Each run has a terminal of its own, from which the
  old and the new count of every successful run are read. Every run ends, with 0 or 70; the
  successful runs' (old -> new) pairs form one chain from the value the file held to the value it
  holds after the round (each successful run read what the one before it wrote); a run ending 70
  shows no count and changes nothing; no other byte and not the length change.
- The same check must reject a stand-in that takes no lock (read, wait a few milliseconds, write):
  without that the check could not tell a locking tool from one that takes no lock at all.
- Runs against a file that another process holds open (read-write, read-only, or locked), and
  against a paused run of the tool that holds the file after a trapped failure: 70 every time,
  the file unchanged. Also when neither run can take a lease (both as a user who neither owns the
  file nor is root), so that only the locks keep the second run out.

Runs that need no terminal are started in a session of their own (no controlling terminal), with
standard input from /dev/null and standard output and error discarded. No test may leave a run of
the tool behind.
"""
import fcntl
import os
import pty
import re
import select
import shlex
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.dont_write_bytecode = True  # no compiled cache of the helper in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from tool_runs import ToolRuns  # noqa: E402

TOOL = None  # the command that starts the tool, as a list of words
STAND_IN = None  # the command that starts the lock-free stand-in, as a list of words
RUNS = None  # the runs of the tool a test may leave behind (ToolRuns)
RUNS_PER_ROUND = 64
ROUNDS = 20
# Under user-mode emulation every start costs a whole emulator start-up: fewer rounds, the same
# concurrency in each.
ROUNDS_UNDER_EMULATION = 5
STAND_IN_ROUNDS = 3  # the stand-in is rejected in its first round; the others are a margin
LOAD_TIME_LIMIT = 45.0  # seconds for all rounds together; fewer rounds run on a slow machine
RUN_TIMEOUT = 10.0
FIELD = slice(9, 13)
# What the screen of a run shows, once the control sequences are taken out: the old count and
# the new one (a number, with its sign cell, or ZERO).
CONTROL_SEQUENCE = re.compile(rb"\x1b\[[0-9;?]*[ -/]*[@-~]"  # CSI: cursor moves, colours
                              rb"|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)"  # OSC
                              rb"|\x1b[@-_]|[\x07\x0e\x0f]")
OLD_COUNT = re.compile(r"-=> Existing Caller Count = *(ZERO|-?[0-9]+)")
NEW_COUNT = re.compile(r"-=> Mystic Caller Count (?:set|reset) to *(ZERO|-?[0-9]+)")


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


def shown_text(output):
    """What a terminal shows of `output`: the text without its control sequences, one row a line."""
    text = CONTROL_SEQUENCE.sub(b"", output).decode("utf-8", errors="replace")
    return re.sub(r"\r+\n?|\n", "\n", text)


def shown_counts(output):
    """The (old, new) counts the output of a run shows, None for each it does not show."""
    text = shown_text(output)
    counts = []
    for pattern in (OLD_COUNT, NEW_COUNT):
        found = pattern.findall(text)
        counts.append(None if len(found) != 1 else 0 if found[0] == "ZERO" else int(found[0]))
    return tuple(counts)


def run_together(command, directory, values):
    """Runs `command` once for each value, each on a pseudo-terminal of its own (its controlling
    terminal, 80 x 24 cells), all held at a barrier until every one has started. Returns the exit
    codes (None: did not end in time) and the output of each run."""
    gate_read, gate_write = os.pipe()
    runs, masters = [], []
    try:
        for value in values:
            master, slave = pty.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, bytes([24, 0, 80, 0, 0, 0, 0, 0]))
            # In a session of its own the shell opens the terminal again by name, which makes it
            # the session's controlling terminal, waits at the barrier (the end of the gate pipe),
            # then becomes the run. The terminal reports its end only once every run that had it
            # open has ended.
            runs.append(subprocess.Popen(
                ["sh", "-c", 'exec 0<>"$1" 1>&0 2>&0; read _ <&3; shift; exec "$@" 3<&-',
                 "barrier", os.ttyname(slave), *command, str(value)],
                cwd=directory, stdin=slave, stdout=slave, stderr=slave, pass_fds=(gate_read,),
                start_new_session=True))
            os.close(slave)
            masters.append(master)
    finally:
        os.close(gate_read)
        os.close(gate_write)  # every run goes at once
    outputs = [b""] * len(runs)
    open_masters = dict(zip(masters, range(len(runs))))
    deadline = time.monotonic() + RUN_TIMEOUT
    while open_masters and time.monotonic() < deadline:
        for master in select.select(list(open_masters), [], [], 0.1)[0]:
            try:
                data = os.read(master, 4096)
            except OSError:  # every end of the terminal closed: the run has ended
                data = b""
            if data:
                outputs[open_masters[master]] += data
            else:
                del open_masters[master]
    for master in masters:
        os.close(master)
    codes = [finish(run, deadline) for run in runs]
    return codes, outputs


def chain_problems(before, after, values, codes, outputs):
    """What breaks the promise of concurrent runs, in words; empty when it holds. The successful
    runs must have read and written one after another: their (old -> new) pairs form one chain
    from the value `before` held to the value `after` holds. Every other run ends with 70, shows
    no count and changes nothing, and no byte outside the field changes."""
    problems = []
    if None in codes:
        problems.append("%d runs did not end within %ss" % (codes.count(None), RUN_TIMEOUT))
    if not set(codes) <= {0, 70}:
        problems.append("exit codes %s" % sorted(set(codes), key=str))
    if len(after) != len(before) or after[:9] + after[13:] != before[:9] + before[13:]:
        problems.append("bytes outside the field changed")
    next_of = {}
    for value, code, output in zip(values, codes, outputs):
        old, new = shown_counts(output)
        if code == 70 and (old, new) != (None, None):
            problems.append("run %d ended with 70 but showed counts %s -> %s" % (value, old, new))
        if code != 0:
            continue
        if old is None or new != value:
            problems.append("run %d ended with 0 but showed %s -> %s: %r" % (value, old, new, output))
        elif old in next_of:
            problems.append("runs %d and %d both read %d" % (next_of[old], value, old))
        else:
            next_of[old] = value
    count = field_value(before)
    while count in next_of:
        count = next_of.pop(count)
    if next_of:
        problems.append("successful runs off the chain from %d: %s"
                        % (field_value(before), sorted(next_of.items())))
    if count != field_value(after):
        problems.append("the chain from %d ends at %d, the file holds %d"
                        % (field_value(before), count, field_value(after)))
    return problems


class LoadTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dunrovik-load-")
        os.chmod(self.dir, 0o755)
        self.path = os.path.join(self.dir, "MYSTIC.DAT")
        self.cleanups = []

    def tearDown(self):
        def close_terminals():
            for cleanup in reversed(self.cleanups):
                cleanup()
        left = RUNS.left_behind(self.dir, close_terminals)
        shutil.rmtree(self.dir, ignore_errors=True)
        self.assertEqual(left, "")

    def write_data(self, content):
        with open(self.path, "wb") as f:
            f.write(content)

    def read_data(self):
        with open(self.path, "rb") as f:
            return f.read()

    def run_once(self, *arguments):
        return finish(start_run(self.dir, arguments), time.monotonic() + RUN_TIMEOUT)

    def concurrent_rounds(self, command, rounds, until_rejected=False):
        """Runs rounds of RUNS_PER_ROUND runs of `command` together on the data file (up to
        `rounds`, or the first round with problems when `until_rejected`); returns the problems
        of each round (chain_problems)."""
        before = patterned()
        started = time.monotonic()
        problems, codes = [], []
        while len(problems) < rounds and time.monotonic() - started < LOAD_TIME_LIMIT:
            self.write_data(before)
            first = 1000 + len(problems) * RUNS_PER_ROUND
            values = list(range(first, first + RUNS_PER_ROUND))
            round_codes, outputs = run_together(command, self.dir, values)
            problems.append(chain_problems(before, self.read_data(), values, round_codes, outputs))
            codes += round_codes
            if until_rejected and problems[-1]:
                break
        print("\n%d rounds of %d runs of %s together in %.1f s: %d ended with 0, %d with 70"
              % (len(problems), RUNS_PER_ROUND, os.path.basename(command[-1]),
                 time.monotonic() - started, codes.count(0), codes.count(70)), file=sys.stderr)
        return problems

    def test_concurrent_runs_update_the_count_one_after_another(self):
        problems = self.concurrent_rounds(TOOL, ROUNDS)
        self.assertGreater(len(problems), 0)
        for round_number, round_problems in enumerate(problems):
            self.assertEqual(round_problems, [], "round %d" % round_number)

    def test_the_check_rejects_a_stand_in_that_takes_no_lock(self):
        problems = self.concurrent_rounds(STAND_IN, STAND_IN_ROUNDS, until_rejected=True)
        # Rejected for what it lacks, the lock: its runs ran (none refused, none failed) and the
        # chain broke, as runs that read the same count or overwrote each other's values.
        rejected = [round_problems for round_problems in problems if round_problems]
        self.assertTrue(rejected, "a stand-in without a lock passed %d rounds" % len(problems))
        self.assertTrue(all(" read " in problem or "chain" in problem for problem in rejected[0]),
                        rejected[0])
        print("the stand-in without a lock: %s" % "; ".join(rejected[0][:3]), file=sys.stderr)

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
        RUNS.add_copy(copy)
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
        # Released: nothing holds it now, and once writable root's run updates it.
        os.chmod(self.path, 0o644)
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
    if len(sys.argv) > 1 and sys.argv[1] == "--emulator":
        emulator = shlex.split(sys.argv.pop(2))
        sys.argv.pop(1)
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    TOOL = [*emulator, os.path.abspath(sys.argv.pop(1))]
    STAND_IN = [*emulator, os.path.abspath(sys.argv.pop(1))]
    RUNS = ToolRuns(TOOL[-1], emulator)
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
