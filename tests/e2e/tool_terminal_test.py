#!/usr/bin/env python3
"""End-to-end runs of the built Linux tool on a real terminal (a tmux pane) and real files.

Usage: tool_terminal_test.py [--emulator COMMAND] <path to dunrovik>
Each case runs the tool in a fresh directory inside its own tmux pane, reads the screen back with
capture-pane, and checks the exit code and the bytes of the data file. With --emulator the tool of
a cross build runs through that command prefix (e.g. qemu-aarch64).
"""
import os
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = None  # the shell command that starts the tool
BANNER = " Dunrovik v1.0.G - sets the caller count in MYSTIC.DAT"


def data_file(count_bytes, length=16):
    data = bytearray(0xA0 + i for i in range(length))
    data[9:9 + len(count_bytes)] = count_bytes
    return bytes(data[:length])


class Pane:
    """One tmux server with one pane of the given size running a shell command."""

    def __init__(self, directory, command, width=80, height=24):
        self.socket = os.path.join(directory, ".tmux")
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

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dunrovik-e2e-")
        os.chmod(self.dir, 0o755)
        self.panes = []

    def tearDown(self):
        for pane in self.panes:
            pane.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def write_data(self, content, name="MYSTIC.DAT"):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def read_data(self, name="MYSTIC.DAT"):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def run_tool(self, arguments="", prefix="", suffix="", width=80, height=24):
        pane = Pane(self.dir, "%s%s %s%s" % (prefix, TOOL, arguments, suffix), width, height)
        self.panes.append(pane)
        return pane

    def lines(self, pane):
        return [line.rstrip() for line in pane.screen()]

    # --- runs on the terminal ---

    def test_normal_run_updates_the_count_and_shows_every_line(self):
        before = data_file(b"\xdb\x02\x00\x00")
        self.write_data(before)
        pane = self.run_tool("250")
        self.assertEqual(pane.exit_code(), 0)
        self.assertEqual(self.lines(pane)[:6], [
            "",
            BANNER,
            "-=> Args specified [ 250 ] val =  250",
            "-=> Existing Caller Count =  731",
            "-=> Mystic Caller Count set to 250",
            " Dunrovik v1.0.G terminated { Ok }",
        ])
        self.assertEqual(self.read_data(), before[:9] + b"\xfa\x00\x00\x00" + before[13:])

    def test_pause_waits_for_enter_and_echoes_typed_keys(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.run_tool("7 /p")
        pane.wait_for_text("-=> Press any key to continue ...")
        time.sleep(0.2)
        self.assertFalse(os.path.exists(pane.rc_file), "a key other than Enter must not end the wait")
        pane.keys("abx")
        pane.keys("BSpace")
        pane.keys("c")
        pane.wait_for_text("abc")
        pane.keys("Enter")
        self.assertEqual(pane.exit_code(), 0)
        lines = self.lines(pane)
        self.assertEqual(lines[6:8], ["abc", " Dunrovik v1.0.G terminated { Ok }"])

    def test_ctrl_c_does_not_end_the_wait(self):
        self.write_data(data_file(b"\x01\x00\x00\x00"))
        pane = self.run_tool("/P")
        pane.wait_for_text("Press any key")
        pane.keys("C-c")
        pane.keys("C-\\")
        time.sleep(0.3)
        self.assertFalse(os.path.exists(pane.rc_file))
        pane.keys("Enter")
        self.assertEqual(pane.exit_code(), 0)

    def test_narrow_pane_wraps_lines_at_the_last_column(self):
        self.write_data(data_file(b"\x00\x00\x00\x00"))
        pane = self.run_tool("", width=20, height=20)
        self.assertEqual(pane.exit_code(), 0)
        text = BANNER + "-=> Existing Caller Count = ZERO " + "-=> Mystic Caller Count reset to ZERO "
        rows = [BANNER[i:i + 20] for i in range(0, len(BANNER), 20)]
        rows += [l[i:i + 20] for l in ("-=> Existing Caller Count = ZERO ",
                                       "-=> Mystic Caller Count reset to ZERO ") for i in range(0, len(l), 20)]
        self.assertTrue(text)
        self.assertEqual(self.lines(pane)[1:1 + len(rows)], [r.rstrip() for r in rows])

    def test_run_starting_on_the_bottom_row_scrolls(self):
        self.write_data(data_file(b"\x05\x00\x00\x00"))
        pane = self.run_tool("9", prefix="seq 30; ", height=10)
        self.assertEqual(pane.exit_code(), 0)
        lines = self.lines(pane)
        self.assertEqual(lines[-7:], [
            "30",
            "",
            BANNER,
            "-=> Args specified [ 9 ] val =  9",
            "-=> Existing Caller Count =  5",
            "-=> Mystic Caller Count set to 9",
            " Dunrovik v1.0.G terminated { Ok }",
        ])

    def test_missing_file_reports_and_exits_2_creating_nothing(self):
        pane = self.run_tool("5")
        self.assertEqual(pane.exit_code(), 2)
        self.assertIn("*** Error: File .\\Mystic.Dat not found", self.lines(pane))
        self.assertIn(" Dunrovik v1.0.G terminated { Err 2 }", self.lines(pane))
        self.assertEqual(sorted(os.listdir(self.dir)), [".rc", ".run.sh", ".tmux"])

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
        time.sleep(0.3)
        self.assertFalse(os.path.exists(pane.rc_file))
        pane.keys("x", "Enter")
        self.assertEqual(pane.exit_code(), 0)
        self.assertEqual(self.read_data()[9:13], b"\x04\x00\x00\x00")
        for name in ("out.txt", "err.txt"):
            self.assertEqual(os.path.getsize(os.path.join(self.dir, name)), 0)
        self.assertEqual([l for l in self.lines(pane) if l], [])

    # --- real file faults ---

    def assert_abend(self, pane, number, message):
        self.assertEqual(pane.exit_code(), number)
        lines = self.lines(pane)
        self.assertIn("*** ABend %d : %s" % (number, message), lines)
        self.assertIn(" Dunrovik v1.0.G terminated { Err %d }" % number, lines)
        self.assertFalse(any("Caller Count" in l for l in lines))

    def test_read_only_file_as_unprivileged_user_ends_in_70(self):
        before = data_file(b"\x01\x02\x03\x04")
        path = self.write_data(before)
        os.chmod(path, 0o444)
        pane = self.run_tool("8", prefix="setpriv --reuid=65534 --regid=65534 --clear-groups ")
        self.assert_abend(pane, 70, "Permission denied")
        self.assertEqual(self.read_data(), before)

    def test_file_held_open_by_another_process_ends_in_70(self):
        before = data_file(b"\x01\x02\x03\x04")
        path = self.write_data(before)
        holder = subprocess.Popen(["python3", "-c",
                                   "import sys,time; f=open(sys.argv[1],'r+b'); print('open', flush=True); time.sleep(30)",
                                   path], stdout=subprocess.PIPE)
        try:
            holder.stdout.readline()
            pane = self.run_tool("8")
            self.assert_abend(pane, 70, "Permission denied")
        finally:
            holder.kill()
            holder.wait()
        self.assertEqual(self.read_data(), before)

    def test_fifo_named_like_the_data_file_ends_in_54(self):
        os.mkfifo(os.path.join(self.dir, "MYSTIC.DAT"))
        pane = self.run_tool("8")
        self.assert_abend(pane, 54, "Bad file mode")

    def test_file_size_limit_below_the_write_ends_in_61(self):
        before = b"123456789"
        self.write_data(before)
        pane = self.run_tool("8", prefix="(ulimit -f 0; ", suffix=")")
        self.assert_abend(pane, 61, "Disk full")
        self.assertEqual(self.read_data(), before)

    def test_lowercase_data_file_is_updated_in_place(self):
        before = data_file(b"\x01\x00\x00\x00", length=13)
        self.write_data(before, name="mystic.dat")
        pane = self.run_tool("513")
        self.assertEqual(pane.exit_code(), 0)
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if not n.startswith(".")), ["mystic.dat"])
        self.assertEqual(self.read_data("mystic.dat"), before[:9] + b"\x01\x02\x00\x00")


if __name__ == "__main__":
    if shutil.which("tmux") is None:
        print("tmux is missing: install it (scripts/install-deps)")
        sys.exit(1)
    emulator = ""
    if sys.argv[1] == "--emulator":
        emulator = sys.argv.pop(2) + " "
        sys.argv.pop(1)
    TOOL = emulator + shlex.quote(os.path.abspath(sys.argv.pop(1)))
    unittest.main(verbosity=2)
