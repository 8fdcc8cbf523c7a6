#!/usr/bin/env python3
"""End-to-end runs of the built Linux tool on a real terminal (a tmux pane) and real files.

Usage: tool_terminal_test.py [--emulator COMMAND] <path to dunrovik>
Each case runs the tool in a fresh directory inside its own tmux pane, reads the screen back with
capture-pane, and checks the exit code and the bytes of the data file. With --emulator the tool of
a cross build runs through that command prefix (e.g. qemu-aarch64).
"""
import contextlib
import fcntl
import os
import pty
import re
import select
import shlex
import shutil
import signal
import stat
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
TOOL_COMMAND = None  # the shell command that starts the tool
RUNS = None  # the runs of the tool a test may leave behind (ToolRuns)
BANNER = " Dunrovik v1.0.G - sets the caller count in MYSTIC.DAT"
# The rows of `dunrovik 250` on a count of 731, from the blank row before the banner.
SET_250_OVER_731 = [
    "",
    BANNER,
    "-=> Args specified [ 250 ] val =  250",
    "-=> Existing Caller Count =  731",
    "-=> Mystic Caller Count set to 250",
    " Dunrovik v1.0.G terminated { Ok }",
]
RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "slow_relay.py")
# Run after the tool on the same terminal: whatever the tool left in the terminal's input is what
# the next reader gets. Raw mode goes on at once (TCSANOW), which keeps the bytes already waiting:
# a flush would throw away the very bytes it looks for.
LEFT_OVER_READER = ("python3 -c 'import os,select,termios,time,tty; tty.setraw(0, termios.TCSANOW); "
                    "time.sleep(1.5); "
                    "r = select.select([0], [], [], 0)[0]; "
                    "print(\"left=%r\" % (os.read(0, 4096) if r else b\"\"), end=\"\\r\\n\")'")


def data_file(count_bytes, length=16):
    data = bytearray(0xA0 + i for i in range(length))
    data[9:9 + len(count_bytes)] = count_bytes
    return bytes(data[:length])


def runs_the_tool(pid):
    """True when process `pid` runs the tool (through the emulator, when there is one)."""
    return RUNS.is_run(pid)


def tool_processes_in(directory):
    """The ids of the runs of the tool in `directory` or a folder inside it."""
    return RUNS.runs_in(directory)


def wait_until_ignored(pid, signal_number, timeout=10.0):
    """Polls process `pid` until it ignores the signal. An emulator's own dispositions do not
    show the program's: there a generous pause stands in for the look."""
    if EMULATOR:
        time.sleep(3.0)
        return
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        with open("/proc/%d/status" % pid) as f:
            ignored = next(int(line.split()[1], 16) for line in f if line.startswith("SigIgn:"))
        if ignored & (1 << (signal_number - 1)):
            return
        time.sleep(0.02)
    raise AssertionError("the tool never came to ignore signal %d" % signal_number)


def cpu_seconds_of(pid):
    """The processor time process `pid` has used so far (user and system), in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def pane_tty_of(pane):
    return pane._tmux("display-message", "-p", "-t", "0", "#{pane_tty}").strip()


def strip_control_sequences(output):
    """`output` without its CSI sequences and bells: the text and line ends it shows."""
    return re.sub(rb"\x1b\[[0-9;?]*[@-~]|\a", b"", output)


def run_on_pseudo_terminal(command, directory):
    """Runs `command` on a pseudo-terminal of 80 x 24 cells and gives every byte the command wrote
    to it. Output processing is off, so these are the command's own bytes."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, bytes([24, 0, 80, 0, 0, 0, 0, 0]))
    modes = termios.tcgetattr(slave)
    modes[1] &= ~termios.OPOST
    termios.tcsetattr(slave, termios.TCSANOW, modes)

    def controlling_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    child = subprocess.Popen(command, cwd=directory, stdin=slave, stdout=slave, stderr=slave,
                             env=dict(os.environ, TERM="xterm"), preexec_fn=controlling_terminal)
    os.close(slave)
    output = b""
    end = time.monotonic() + 30
    while time.monotonic() < end:
        if not select.select([master], [], [], 0.1)[0]:
            if child.poll() is not None:
                break
            continue
        try:
            data = os.read(master, 4096)
        except OSError:
            break
        output += data
    child.wait(timeout=10)
    os.close(master)
    return output


class Pane:
    """One tmux server with one pane of the given size running a shell command."""

    panes_started = 0

    def __init__(self, directory, command, width=80, height=24):
        # A server of its own for each pane: a closed one may still be going away.
        Pane.panes_started += 1
        self.socket = os.path.join(directory, ".tmux%d" % Pane.panes_started)
        self.rc_file = os.path.join(directory, ".rc")
        script = os.path.join(directory, ".run.sh")
        with open(script, "w") as f:
            f.write("cd %s\n%s\necho $? > %s\nsleep 60\n" % (directory, command, self.rc_file))
        self._tmux("new-session", "-d", "-x", str(width), "-y", str(height), "bash --norc --noprofile " + script)

    def _tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=True,
                              capture_output=True, text=True).stdout

    def keys(self, *keys):
        self._tmux("send-keys", "-t", "0", *keys)

    def screen(self):
        return self._tmux("capture-pane", "-p", "-t", "0").splitlines()

    def wait_for_text(self, text, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if any(text in line for line in self.screen()):
                return
            time.sleep(0.05)
        raise AssertionError("%r never appeared on the screen:\n%s" % (text, "\n".join(self.screen())))

    def exit_code(self, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if os.path.exists(self.rc_file):
                with open(self.rc_file) as f:
                    content = f.read().strip()
                if content:
                    return int(content)
            time.sleep(0.05)
        raise AssertionError("the tool did not end:\n" + "\n".join(self.screen()))

    def wait_for_rows(self, predicate, timeout=10.0):
        """Polls the screen until predicate(rows) holds; the rows then."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            rows = self.screen()
            if predicate(rows):
                return rows
            time.sleep(0.05)
        raise AssertionError("the screen never got as expected:\n" + "\n".join(self.screen()))

    def tool_pid(self, timeout=10.0):
        """The process id of the running tool: a child of the pane's shell."""
        shell = self._tmux("display-message", "-p", "-t", "0", "#{pane_pid}").strip()
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with open("/proc/%s/task/%s/children" % (shell, shell)) as f:
                for pid in f.read().split():
                    try:
                        if runs_the_tool(pid):
                            return int(pid)
                    except OSError:
                        pass
            time.sleep(0.05)
        raise AssertionError("the tool is not running")

    def wait_for_raw_mode(self, timeout=10.0):
        """Polls the pane's terminal until its echo is off: the tool waits for keys in raw mode."""
        tty = self._tmux("display-message", "-p", "-t", "0", "#{pane_tty}").strip()
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            modes = subprocess.run(["stty", "-F", tty, "-a"], capture_output=True, text=True).stdout
            if "-echo" in modes.split():
                return
            time.sleep(0.05)
        raise AssertionError("the terminal never went to raw mode")

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dunrovik-e2e-")
        os.chmod(self.dir, 0o755)
        self.panes = []

    def tearDown(self):
        def close_panes():
            for pane in self.panes:
                pane.close()
        # No run of the tool outlives its test, not even one whose terminal went away.
        left = RUNS.left_behind(self.dir, close_panes)
        shutil.rmtree(self.dir, ignore_errors=True)
        self.assertEqual(left, "")

    def write_data(self, content, name="MYSTIC.DAT"):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def read_data(self, name="MYSTIC.DAT"):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def run_tool(self, arguments="", prefix="", suffix="", width=80, height=24, before="", after="",
                 tool=None):
        """Runs the tool (or the shell command `tool` that starts it) in a pane; `before` and
        `after` are shell commands around it, and the exit code recorded is the tool's."""
        command = "%s%s%s %s%s; r=$?; %s(exit $r)" % (before, prefix, tool or TOOL_COMMAND, arguments,
                                                      suffix, after)
        pane = Pane(self.dir, command, width, height)
        self.panes.append(pane)
        return pane

    def tool_command_for_any_user(self):
        """TOOL_COMMAND with the executable copied where any user may run it: the build folder
        may lie in a folder that only root can enter (a private temporary folder, say)."""
        folder = os.path.join(self.dir, ".tool")
        os.mkdir(folder)
        os.chmod(folder, 0o755)
        copy = os.path.join(folder, os.path.basename(TOOL))
        shutil.copy2(TOOL, copy)
        os.chmod(copy, 0o755)
        RUNS.add_copy(copy)
        return shlex.join([*EMULATOR, copy])

    def shell_pane(self, width=80, height=24):
        """An interactive shell in a pane, with a prompt of its own."""
        pane = Pane(self.dir, "PS1='$ ' exec bash --norc --noprofile -i", width, height)
        self.panes.append(pane)
        pane.wait_for_text("$")
        return pane

    def stty_same(self):
        with open(os.path.join(self.dir, ".stty-before")) as f:
            before = f.read()
        with open(os.path.join(self.dir, ".stty-after")) as f:
            after = f.read()
        self.assertNotEqual(before, "")
        self.assertEqual(after, before)

    def lines(self, pane):
        return [line.rstrip() for line in pane.screen()]

    @contextlib.contextmanager
    def case_of_its_own(self):
        """One case of a table: afterwards its panes are closed and its exit code and data file
        are gone, whether it passed or not, so the next case starts as the first did."""
        try:
            yield
        finally:
            for pane in self.panes:
                pane.close()
            for name in (".rc", "MYSTIC.DAT"):
                if os.path.lexists(os.path.join(self.dir, name)):
                    os.remove(os.path.join(self.dir, name))

    # --- runs on the terminal ---

    def test_normal_run_updates_the_count_and_shows_every_line(self):
        before = data_file(b"\xdb\x02\x00\x00")
        self.write_data(before)
        pane = self.run_tool("250")
        self.assertEqual(pane.exit_code(), 0)
        self.assertEqual(self.lines(pane)[:6], SET_250_OVER_731)
        self.assertEqual(self.read_data(), before[:9] + b"\xfa\x00\x00\x00" + before[13:])

    def test_the_shell_goes_on_at_the_row_after_the_termination_line(self):
        # (data file there, what runs before the tool, exit code, termination line)
        cases = (
            (True, "", 0, " Dunrovik v1.0.G terminated { Ok }"),  # in the middle of the screen
            (True, "seq 30; ", 0, " Dunrovik v1.0.G terminated { Ok }"),  # on the bottom row
            # An error ending leaves the cursor at the start of the next row: no blank row.
            (False, "", 2, " Dunrovik v1.0.G terminated { Err 2 }"),
        )
        for with_data, prefix, code, termination in cases:
            with self.subTest(prefix=prefix, code=code), self.case_of_its_own():
                if with_data:
                    self.write_data(data_file(b"\x01\x00\x00\x00"))
                pane = self.run_tool("2", prefix=prefix, after="printf @; ", height=10)
                self.assertEqual(pane.exit_code(), code)
                lines = self.lines(pane)
                at = lines.index(termination)
                self.assertEqual(lines[at + 1], "@", "\n".join(lines))

    def test_terminal_modes_are_as_before_after_a_run_with_a_pause(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.run_tool("7 /p", before="stty -g > .stty-before; ", after="stty -g > .stty-after; ")
        pane.wait_for_text("Press any key")
        pane.keys("Enter")
        self.assertEqual(pane.exit_code(), 0)
        self.stty_same()

    def test_signals_at_the_pause_put_the_terminal_back(self):
        # Under QEMU a SIGABRT sent from outside ends the emulator itself, unseen by the tool (QEMU
        # keeps the host's SIGABRT for its own use), and so now and then does a fault signal
        # (SIGSEGV, SIGFPE, SIGILL); there SIGTERM, caught by the same handler, stands for them.
        # SIGUSR1 stands for the signals that end a process by default and that no user types.
        ending = ((signal.SIGTERM, signal.SIGUSR1) if EMULATOR else
                  (signal.SIGTERM, signal.SIGABRT, signal.SIGUSR1))
        for signal_number in ending:
            self.write_data(data_file(b"\x01\x00\x00\x00"))
            pane = self.run_tool("7 /p", before="ulimit -c 0; stty -g > .stty-before; ",
                                 after="stty -g > .stty-after; ")
            pane.wait_for_text("Press any key")
            pane.wait_for_raw_mode()
            os.kill(pane.tool_pid(), signal_number)
            self.assertEqual(pane.exit_code(), 128 + signal_number)  # ended by that very signal
            self.stty_same()
            self.assertIn("-=> Press any key to continue ...", self.lines(pane))
            pane.close()
            os.remove(pane.rc_file)

    def test_a_stop_at_the_pause_then_fg_goes_on_where_it_was(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        # Wide enough that the job's command line, which fg shows, fits on one row whatever the
        # paths of the tool and the emulator are.
        pane = self.run_tool("7 /p", before="set -m; stty -g > .stty-before; ",
                             suffix="; fg", after="stty -g > .stty-after; ", width=250)
        pane.wait_for_text("Press any key")
        os.kill(pane.tool_pid(), signal.SIGTSTP)
        # The shell saw the stop and took the job back to the foreground with fg, which names it.
        rows = pane.wait_for_rows(lambda rows: any(TOOL in row for row in rows))
        fg_row = max(i for i, row in enumerate(rows) if TOOL in row)
        # Raw again: keys typed from here on are the pause's.
        pane.wait_for_raw_mode()
        pane.keys("-l", "abc")
        pane.keys("Enter")
        self.assertEqual(pane.exit_code(), 0)
        self.stty_same()
        # The prompt comes again below what the shell wrote meanwhile, which stays, and the echo
        # goes on after it.
        lines = self.lines(pane)
        self.assertEqual(lines[fg_row:fg_row + 4], [rows[fg_row].rstrip(),
                                                    "-=> Press any key to continue ...", "abc",
                                                    " Dunrovik v1.0.G terminated { Ok }"])

    def test_a_background_run_leaves_the_terminal_alone_and_ends_by_itself(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        # With tostop, any write to the terminal from the background would stop the run.
        pane = self.run_tool("250 /p", before="set -m; stty tostop; stty -g > .stty-before; ",
                             suffix=" & wait $!", after="stty -g > .stty-after; stty -tostop; ")
        self.assertEqual(pane.exit_code(), 0)
        self.assertEqual(self.read_data()[9:13], b"\xfa\x00\x00\x00")
        self.stty_same()
        self.assertFalse(any("Dunrovik" in line or "-=>" in line for line in self.lines(pane)))

    def test_keys_typed_after_the_enter_of_the_pause_reach_the_shell(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.shell_pane()
        pane.keys("-l", "%s 7 /p" % TOOL_COMMAND)
        pane.keys("Enter")
        pane.wait_for_text("Press any key")
        pane.keys("Enter", "echo ahead-$((6*7))", "Enter")  # sent at once: typed ahead
        pane.wait_for_text("ahead-42")

    def test_keys_typed_while_a_run_starts_reach_the_shell(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.shell_pane()
        pane.keys("-l", "sleep 1; %s 5; echo rc=$?" % TOOL_COMMAND)
        pane.keys("Enter")
        pane.keys("-l", "echo ahead-$((6*7))")  # typed while the shell sleeps, before the run
        pane.keys("Enter")
        pane.wait_for_text("rc=0")
        pane.wait_for_text("ahead-42")
        self.assertEqual(self.read_data()[9:13], b"\x05\x00\x00\x00")

    def test_the_tail_is_the_arguments_exactly(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        for arguments, echo in (("'  5'", "-=> Args specified [   5 ] val =  5"),
                                ("'' /p", "-=> Args specified [  /p ] val =  0")):
            pane = self.run_tool(arguments)
            pane.wait_for_text("-=> Args specified")
            if "/p" in arguments:
                pane.wait_for_text("Press any key")
                pane.keys("Enter")
            self.assertEqual(pane.exit_code(), 0)
            self.assertIn(echo, self.lines(pane))
            pane.close()
            os.remove(pane.rc_file)

    def test_pause_waits_for_enter_and_echoes_typed_keys(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.run_tool("7 /p")
        pane.wait_for_text("-=> Press any key to continue ...")
        pane.keys("abx")
        pane.keys("BSpace")
        pane.keys("c")
        pane.wait_for_text("abc")
        time.sleep(0.2)
        self.assertFalse(os.path.exists(pane.rc_file), "a key other than Enter must not end the wait")
        pane.keys("Enter")
        self.assertEqual(pane.exit_code(), 0)
        lines = self.lines(pane)
        self.assertEqual(lines[6:8], ["abc", " Dunrovik v1.0.G terminated { Ok }"])

    def test_ctrl_c_does_not_end_the_wait(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.run_tool("/P")
        pane.wait_for_text("Press any key")
        pane.wait_for_raw_mode()
        tool = pane.tool_pid()
        pane.keys("C-c")
        pane.keys("C-\\")
        # A key after them is echoed by the pause itself: the keys before it were read, and the
        # run goes on (the terminal's own echo, after an ending, would show the key too).
        pane.keys("-l", "zq7")
        pane.wait_for_rows(lambda rows: "zq7" in [row.rstrip() for row in rows])
        self.assertEqual(tool_processes_in(self.dir), [tool])
        self.assertFalse(os.path.exists(pane.rc_file))
        self.assertFalse(any("terminated" in line for line in self.lines(pane)))
        pane.keys("Enter")
        self.assertEqual(pane.exit_code(), 0)
        lines = self.lines(pane)
        at = lines.index("zq7")
        self.assertEqual(lines[at + 1], " Dunrovik v1.0.G terminated { Ok }")

    def test_narrow_pane_wraps_lines_at_the_last_column(self):
        self.write_data(data_file(b"\x00\x00\x00\x00"))
        pane = self.run_tool("", width=20, height=20)
        self.assertEqual(pane.exit_code(), 0)
        printed = (BANNER, "-=> Existing Caller Count = ZERO ", "-=> Mystic Caller Count reset to ZERO ",
                   " Dunrovik v1.0.G terminated { Ok }")
        rows = [line[i:i + 20].rstrip() for line in printed for i in range(0, len(line), 20)]
        self.assertEqual(self.lines(pane)[1:1 + len(rows)], rows)

    def test_run_starting_on_the_bottom_row_scrolls(self):
        self.write_data(data_file(b"\x05\x00\x00\x00"))
        pane = self.run_tool("9", prefix="seq 30; ", height=10)
        self.assertEqual(pane.exit_code(), 0)
        lines = self.lines(pane)
        self.assertEqual(lines[-8:], [
            "30",
            "",
            BANNER,
            "-=> Args specified [ 9 ] val =  9",
            "-=> Existing Caller Count =  5",
            "-=> Mystic Caller Count set to 9",
            " Dunrovik v1.0.G terminated { Ok }",
            "",  # the fresh line for the shell scrolled in
        ])

    def test_missing_file_reports_and_exits_2_creating_nothing(self):
        pane = self.run_tool("5")
        self.assertEqual(pane.exit_code(), 2)
        self.assertIn("*** Error: File .\\Mystic.Dat not found", self.lines(pane))
        self.assertIn(" Dunrovik v1.0.G terminated { Err 2 }", self.lines(pane))
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if not n.startswith(".")), [])

    def test_stdout_redirected_output_goes_to_the_terminal_through_stderr(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.run_tool("3", suffix=" > out.txt")
        self.assertEqual(pane.exit_code(), 0)
        self.assertIn("-=> Mystic Caller Count set to 3", self.lines(pane))
        self.assertEqual(os.path.getsize(os.path.join(self.dir, "out.txt")), 0)

    def test_both_redirected_shows_nothing_but_updates_the_file(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.run_tool("4 /P", suffix=" > out.txt 2> err.txt")
        # Nothing is shown, yet the keyboard is the terminal's: the pause still waits for Enter.
        # Keys go only once it waits (a slow start, as under emulation, would let the terminal
        # echo them).
        pane.wait_for_raw_mode()
        time.sleep(0.3)
        self.assertFalse(os.path.exists(pane.rc_file))
        pane.keys("x", "Enter")
        self.assertEqual(pane.exit_code(), 0)
        self.assertEqual(self.read_data()[9:13], b"\x04\x00\x00\x00")
        for name in ("out.txt", "err.txt"):
            self.assertEqual(os.path.getsize(os.path.join(self.dir, name)), 0)
        self.assertEqual([l for l in self.lines(pane) if l], [])

    def test_with_standard_output_closed_the_run_does_not_draw_on_its_keyboard(self):
        # Standard output closed and standard error redirected: nothing is shown, as on a console
        # whose output handle is invalid; the keyboard's descriptor is not taken for the screen.
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.run_tool("250", suffix=" >&- 2> err.txt", after="echo after; ")
        self.assertEqual(pane.exit_code(), 0)
        self.assertEqual(self.read_data()[9:13], b"\xfa\x00\x00\x00")
        self.assertEqual(os.path.getsize(os.path.join(self.dir, "err.txt")), 0)
        self.assertEqual([l for l in self.lines(pane) if l], ["after"])

    def run_quietly(self, arguments, command=None):
        """Runs the tool with `arguments` (or the shell `command`) without a terminal."""
        return subprocess.run(command or [*EMULATOR, TOOL, *arguments], cwd=self.dir,
                              shell=command is not None, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=10)

    def test_help_and_version_in_every_form_answer_on_standard_output_and_touch_no_file(self):
        before = data_file(b"\xdb\x02\x00\x00")
        usage, version = "Usage: dunrovik [number] [/P]", "Dunrovik v1.0.G (package 1.0.0)"
        # Dash forms exactly so, slash forms in any case; the first word asks, whatever follows
        # it (a number, /P) changes nothing either.
        for arguments, first_line in (
                (["-h"], usage), (["--help"], usage), (["-?"], usage), (["-help"], usage),
                (["/?"], usage), (["/h"], usage), (["/H"], usage), (["/help"], usage),
                (["/HeLp"], usage), (["--help", "/P"], usage), (["-h", "250"], usage),
                (["-V"], version), (["-v"], version), (["--version"], version),
                (["/v"], version), (["/V", "7"], version)):
            for with_file in (True, False):
                if with_file:
                    self.write_data(before)
                elif os.path.exists(os.path.join(self.dir, "MYSTIC.DAT")):
                    os.remove(os.path.join(self.dir, "MYSTIC.DAT"))
                done = self.run_quietly(arguments)
                self.assertEqual(done.returncode, 0, arguments)
                self.assertEqual(done.stdout.decode().splitlines()[0], first_line, arguments)
                self.assertNotIn(b"\x1b", done.stdout)
                self.assertEqual(done.stderr, b"")
                if with_file:
                    self.assertEqual(self.read_data(), before, arguments)
                else:
                    self.assertFalse(os.path.exists(os.path.join(self.dir, "MYSTIC.DAT")))

    def test_words_that_only_look_like_a_request_are_command_tails(self):
        for arguments, count in ((["help"], 0), (["-hx"], 0), (["/??"], 0), (["/P"], 0),
                                 (["--Help"], 0), (["-H"], 0), (["-HELP"], 0), (["-S"], 0),
                                 (["--SHOW"], 0), (["/show"], 0), (["--versions"], 0),
                                 (["5", "--help"], 5), (["7", "--show"], 7)):
            self.write_data(data_file(b"\xdb\x02\x00\x00"))
            done = self.run_quietly(arguments)
            self.assertEqual(done.returncode, 0, arguments)
            self.assertEqual(done.stdout, b"", arguments)
            self.assertEqual(self.read_data()[9:13], bytes([count, 0, 0, 0]), arguments)

    def test_show_prints_the_count_as_a_run_reads_it_and_changes_no_byte(self):
        for content, shown in ((data_file(b"\xdb\x02\x00\x00"), b"731\n"),
                               (data_file(b"\xff\xff\xff\xff"), b"-1\n"),
                               (data_file(b"\xff\xff\xff\x7f", 13), b"2147483647\n"),
                               (data_file(b"\x05\x01", 11), b"261\n"),
                               (data_file(b"", 9), b"0\n")):
            for arguments in (["--show"], ["-s"], ["/s"], ["/S"], ["--show", "250", "/P"]):
                self.write_data(content)
                done = self.run_quietly(arguments)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, shown, b""),
                                 arguments)
                self.assertEqual(self.read_data(), content, arguments)  # a short file stays short

    def test_show_as_the_bbs_user_while_the_bbs_holds_the_file(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to give the file to the BBS user")
        path = self.write_data(data_file(b"\x2a\x00\x00\x00"))
        os.chown(path, 65534, 65534)
        holder = subprocess.Popen(
            [sys.executable, "-c", "import fcntl, sys; f = open(sys.argv[1], 'r+b'); "
             "fcntl.flock(f, fcntl.LOCK_EX); print('held', flush=True); sys.stdin.read()", path],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline(), b"held\n")
            done = self.run_quietly(None, "setpriv --reuid=65534 --regid=65534 --clear-groups "
                                    + self.tool_command_for_any_user() + " --show")
            self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"42\n", b""))
            # A run is kept out by the same holder, as before.
            done = self.run_quietly(["9"])
            self.assertEqual(done.returncode, 70)
        finally:
            holder.communicate(b"")
        self.assertEqual(self.read_data()[9:13], b"\x2a\x00\x00\x00")

    def test_show_fails_with_the_runs_numbers_and_its_report_on_standard_error(self):
        done = self.run_quietly(["--show"])
        self.assertEqual((done.returncode, done.stdout), (2, b""))
        self.assertEqual(done.stderr, b"*** Error: File .\\Mystic.Dat not found\n")
        self.assertEqual(os.listdir(self.dir), [])  # nothing created
        os.mkfifo(os.path.join(self.dir, "MYSTIC.DAT"))
        done = self.run_quietly(["-s"])  # a FIFO with no writer is never opened: no wait
        self.assertEqual((done.returncode, done.stdout), (54, b""))
        self.assertEqual(done.stderr, b"*** ABend 54 : Bad file mode\n")

    def test_the_record_recipe_keeps_the_old_count_and_resets_it(self):
        self.write_data(data_file(b"\xdb\x02\x00\x00"))
        log = os.path.join(tempfile.mkdtemp(prefix="dunrovik-log-"), "callers.log")
        try:
            tool = " ".join(map(shlex.quote, [*EMULATOR, TOOL]))
            for _ in range(2):
                done = self.run_quietly(None, "%s --show >> %s && %s 0" % (tool, log, tool))
                self.assertEqual(done.returncode, 0)
            with open(log, "rb") as f:
                self.assertEqual(f.read(), b"731\n0\n")
        finally:
            shutil.rmtree(os.path.dirname(log))
        self.assertEqual(self.read_data()[9:13], b"\x00\x00\x00\x00")

    def test_ctrl_c_ctrl_backslash_and_a_hang_up_while_signal_keys_work_change_nothing(self):
        before = data_file(b"\x01\x00\x00\x00")
        self.write_data(before)
        # The terminal's output suspended from the start: the run stays in its first drawing with
        # the terminal cooked, where Ctrl+C and Ctrl+\ are signals.
        pane = self.run_tool("250",
                             before="while [ ! -e go ]; do sleep 0.05; done; ")
        terminal = os.open(pane_tty_of(pane), os.O_RDWR | os.O_NOCTTY)
        try:
            termios.tcflow(terminal, termios.TCOOFF)
            open(os.path.join(self.dir, "go"), "w").close()
            tool = pane.tool_pid()
            wait_until_ignored(tool, signal.SIGINT)  # the run has taken over its signals
            pane.keys("C-c")
            pane.keys("C-\\")
            time.sleep(0.3)
            os.kill(tool, signal.SIGHUP)
            time.sleep(0.3)
            self.assertEqual(tool_processes_in(self.dir), [tool])
        finally:
            termios.tcflow(terminal, termios.TCOON)
            os.close(terminal)
        self.assertEqual(pane.exit_code(), 0)
        self.assertIn("-=> Mystic Caller Count set to 250", self.lines(pane))
        self.assertEqual(self.read_data(), before[:9] + b"\xfa\x00\x00\x00" + before[13:])

    def test_sigterm_with_the_output_suspended_ends_the_run_within_a_second(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.run_tool("7 /p", before="stty -g > .stty-before; ", after="stty -g > .stty-after; ")
        pane.wait_for_text("Press any key")
        pane.wait_for_raw_mode()
        terminal = os.open(pane_tty_of(pane), os.O_RDWR | os.O_NOCTTY)
        try:
            termios.tcflow(terminal, termios.TCOOFF)  # Ctrl+S, or a stalled link
            tool = pane.tool_pid()
            start = time.monotonic()
            os.kill(tool, signal.SIGTERM)
            while tool_processes_in(self.dir) and time.monotonic() - start < 5:
                time.sleep(0.02)
            took = time.monotonic() - start
        finally:
            termios.tcflow(terminal, termios.TCOON)
            os.close(terminal)
        self.assertLess(took, 1.0)
        self.assertEqual(pane.exit_code(), 128 + signal.SIGTERM)
        self.stty_same()

    def test_a_hang_up_at_the_pause_ends_the_run_without_spinning(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.run_tool("7 /p")
        pane.wait_for_text("Press any key")
        pane.wait_for_raw_mode()
        tool = pane.tool_pid()
        # It waits without spinning: under a tenth of a processor over a second of waiting.
        first_cpu, first_time = cpu_seconds_of(tool), time.monotonic()
        time.sleep(1.0)
        used = (cpu_seconds_of(tool) - first_cpu) / (time.monotonic() - first_time)
        self.assertLess(used, 0.10)
        start = time.monotonic()
        pane.close()  # the terminal goes away
        while tool_processes_in(self.dir) and time.monotonic() - start < 5:
            time.sleep(0.02)
        self.assertLess(time.monotonic() - start, 1.0)

    def relayed_run(self, arguments, mute=False):
        """The tool behind a link that holds every byte back 0.3 s each way, after two rows of
        output, followed by a reader of what it left in its terminal's input."""
        command = "printf 'pre1\\npre2\\n'; %s %s; echo rc=$?; %s" % (TOOL_COMMAND, arguments,
                                                                     LEFT_OVER_READER)
        relay = [sys.executable, RELAY] + (["--mute"] if mute else []) + ["0.3", command]
        pane = Pane(self.dir, shlex.join(relay))
        self.panes.append(pane)
        return pane

    def test_over_a_slow_link_the_run_draws_below_the_command_line(self):
        before = data_file(b"\xdb\x02\x00\x00")
        self.write_data(before)
        pane = self.relayed_run("250")
        rows = pane.wait_for_rows(lambda rows: any(row.startswith("left=") for row in rows), 20)
        self.assertEqual([row.rstrip() for row in rows[:10]], [
            "pre1",
            "pre2",
            *SET_250_OVER_731,
            "rc=0",
            "left=b''",  # nothing of the dialogue reaches whoever reads the terminal next
        ])
        self.assertEqual(self.read_data(), before[:9] + b"\xfa\x00\x00\x00" + before[13:])

    def test_a_terminal_that_answers_nothing_is_waited_for_never(self):
        before = data_file(b"\xdb\x02\x00\x00")
        self.write_data(before)
        start = time.monotonic()
        pane = self.relayed_run("250", mute=True)
        rows = pane.wait_for_rows(lambda rows: any(row.startswith("left=") for row in rows), 20)
        # The link's 0.3 s each way and the reader's 1.5 s; nothing is asked, so nothing waits for
        # an answer (a question given up would add its 3 s).
        self.assertLess(time.monotonic() - start, 1.5 + 2.5)
        # Drawn below the command line all the same.
        self.assertEqual([row.rstrip() for row in rows[:10]], [
            "pre1",
            "pre2",
            *SET_250_OVER_731,
            "rc=0",
            "left=b''",
        ])
        self.assertEqual(self.read_data(), before[:9] + b"\xfa\x00\x00\x00" + before[13:])

    def test_a_line_typed_while_a_run_starts_over_a_slow_link_reaches_the_next_program(self):
        # As the BBS's user, typed as the command starts, so the keys reach the far side while the
        # run starts; the next program reads the terminal in its own modes (a line ends with Enter
        # made a line feed) and gets the line as typed.
        path = self.write_data(data_file(b"\x01\x00\x00\x00"))
        os.chown(path, 65534, 65534)
        command = ("setpriv --reuid=65534 --regid=65534 --clear-groups %s 250; "
                   "x=$(timeout --foreground 5 head -n 1); echo \"got=[$x]\"" % self.tool_command_for_any_user())
        pane = Pane(self.dir, shlex.join([sys.executable, RELAY, "0.3", command]))
        self.panes.append(pane)
        pane.wait_for_raw_mode()  # the link is up: from here on keys travel as typed
        pane.keys("-l", "echo typed-ahead")
        pane.keys("Enter")
        rows = pane.wait_for_rows(lambda rows: any("got=" in row for row in rows), 20)
        self.assertIn("got=[echo typed-ahead]", [row.rstrip() for row in rows], "\n".join(rows))
        self.assertEqual(self.read_data()[9:13], b"\xfa\x00\x00\x00")

    def test_a_plain_run_writes_little_more_than_the_text_it_shows(self):
        self.write_data(data_file(b"\xdb\x02\x00\x00"))
        written = run_on_pseudo_terminal([*EMULATOR, TOOL, "250"], self.dir)
        # What the terminal shows, read back without the control sequences: the text, row by row,
        # and a fresh line for the shell.
        text = strip_control_sequences(written)
        self.assertEqual([row.rstrip() for row in text.decode().split("\r\n")], SET_250_OVER_731 + [""])
        self.assertLessEqual(len(written), 1.10 * len(text),
                             "%d bytes written for %d bytes of text: %r" % (len(written), len(text), written))

    # --- real file faults ---

    def assert_abend(self, pane, number, message):
        self.assertEqual(pane.exit_code(), number)
        lines = self.lines(pane)
        self.assertIn("*** ABend %d : %s" % (number, message), lines)
        self.assertIn(" Dunrovik v1.0.G terminated { Err %d }" % number, lines)
        self.assertFalse(any("Caller Count" in l for l in lines))

    # Each set-up prepares the data file (and what else the fault needs) for the duration of the
    # run, and gives the data file's content, which the run must leave as it is (None: no file),
    # and how run_tool starts the run.

    @contextlib.contextmanager
    def read_only_for_the_bbs_user(self):
        before = data_file(b"\x01\x02\x03\x04")
        os.chmod(self.write_data(before), 0o444)
        yield before, dict(prefix="setpriv --reuid=65534 --regid=65534 --clear-groups ",
                           tool=self.tool_command_for_any_user())

    @contextlib.contextmanager
    def held_open_by_another_process(self):
        before = data_file(b"\x01\x02\x03\x04")
        path = self.write_data(before)
        holder = subprocess.Popen(["python3", "-c",
                                   "import sys,time; f=open(sys.argv[1],'r+b'); print('open', flush=True); time.sleep(30)",
                                   path], stdout=subprocess.PIPE)
        try:
            holder.stdout.readline()
            yield before, {}
        finally:
            holder.kill()
            holder.wait()
            holder.stdout.close()

    @contextlib.contextmanager
    def fifo_at_the_data_files_name(self):
        os.mkfifo(os.path.join(self.dir, "MYSTIC.DAT"))
        yield None, {}

    @contextlib.contextmanager
    def file_size_limit_below_the_write(self):
        before = b"123456789"  # the count's bytes lie past the end: the write extends the file
        self.write_data(before)
        yield before, dict(prefix="(ulimit -f 0; ", suffix=")")

    def test_file_faults_end_with_their_number_and_message(self):
        cases = (
            (self.read_only_for_the_bbs_user, 70, "Permission denied"),
            (self.held_open_by_another_process, 70, "Permission denied"),
            (self.fifo_at_the_data_files_name, 54, "Bad file mode"),
            # SIGXFSZ is ignored: the failed write is reported, the process is not ended by it.
            (self.file_size_limit_below_the_write, 61, "Disk full"),
        )
        for set_up, number, message in cases:
            with self.subTest(set_up.__name__), self.case_of_its_own():
                with set_up() as (before, how):
                    pane = self.run_tool("8", **how)
                    self.assert_abend(pane, number, message)
                if before is not None:
                    self.assertEqual(self.read_data(), before)

    def test_a_run_paused_after_a_trapped_failure_stalls_no_other_program(self):
        before = b"123456789"
        path = self.write_data(before)
        # The run opens the file (with a write lease: root may take one), its write fails on the
        # file-size limit (61), and the pause keeps the file open.
        pane = self.run_tool("8 /p", prefix="(ulimit -f 0; ", suffix=")")
        pane.wait_for_text("Press any key")
        self.assertIn("*** ABend 61 : Disk full", self.lines(pane))
        opener = subprocess.run(
            ["python3", "-c", "import sys, time\nstart = time.monotonic()\nopen(sys.argv[1], 'r+b').close()\n"
             "print(time.monotonic() - start)", path], capture_output=True, text=True, timeout=60)
        self.assertEqual(opener.returncode, 0)
        self.assertLess(float(opener.stdout), 1.0, "another program's open waited on the tool")
        second = subprocess.run([*EMULATOR, TOOL, "9"], cwd=self.dir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True, timeout=10)
        self.assertEqual(second.returncode, 70)  # a second run is still kept out
        self.assertEqual(self.read_data(), before)
        pane.keys("Enter")
        self.assertEqual(pane.exit_code(), 61)
        self.assertEqual(self.read_data(), before)

    def test_lowercase_data_file_is_updated_in_place(self):
        before = data_file(b"\x01\x00\x00\x00", length=13)
        self.write_data(before, name="mystic.dat")
        pane = self.run_tool("513")
        self.assertEqual(pane.exit_code(), 0)
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if not n.startswith(".")), ["mystic.dat"])
        self.assertEqual(self.read_data("mystic.dat"), before[:9] + b"\x01\x02\x00\x00")


SKIPPED = 77  # CTest reports the test as skipped (SKIP_RETURN_CODE)

if __name__ == "__main__":
    missing = [tool for tool in ("tmux", "setpriv", "stty") if shutil.which(tool) is None]
    if missing:
        print("missing: %s (scripts/install-deps installs them)" % " ".join(missing))
        sys.exit(SKIPPED)
    if sys.argv[1] == "--emulator":
        EMULATOR = shlex.split(sys.argv.pop(2))
        sys.argv.pop(1)
    TOOL = os.path.abspath(sys.argv.pop(1))
    TOOL_COMMAND = shlex.join([*EMULATOR, TOOL])
    RUNS = ToolRuns(TOOL, EMULATOR)
    result = unittest.main(verbosity=2, exit=False).result
    if result.testsRun == 0:
        sys.exit("no test case ran")
    sys.exit(0 if result.wasSuccessful() and not result.skipped else 1)
