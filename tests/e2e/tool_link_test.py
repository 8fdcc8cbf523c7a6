#!/usr/bin/env python3
"""End-to-end runs of the built Linux tool, as root, in a BBS directory owned by the BBS user
(uid 65534) whose data file is a symbolic link (planted by the BBS user, or set up by root), a
chain of links, a link through a folder the BBS user replaced, or a hard link to a file of root's;
and runs under a file-size limit that lets only part of the count in.

Usage: tool_link_test.py [--emulator COMMAND] <path to dunrovik>
Runs the tool without a terminal and checks its exit code, the bytes of the file the link leads to
and the entries of the BBS directory. Needs root, setpriv and prlimit (else it reports itself
skipped, 77). With --emulator the tool of a cross build runs through that command prefix.
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no compiled cache of the helper in the source tree
from tool_runs import ToolRuns  # noqa: E402

TOOL = None  # the path of the tool
EMULATOR = []  # the command prefix that runs it (a cross build's emulator), as words
RUNS = None  # the runs of the tool a test may leave behind (ToolRuns)
BBS_USER = 65534
AS_BBS_USER = ["setpriv", "--reuid=%d" % BBS_USER, "--regid=%d" % BBS_USER, "--clear-groups"]
BEFORE = bytes(0xA0 + i for i in range(16))  # the count field (bytes 9 to 12) holds A9 AA AB AC
AFTER = BEFORE[:9] + b"\xfa\x00\x00\x00" + BEFORE[13:]  # after a run with 250

# Each case: the link's owner, the owner of the file it leads to, the link's name, and the exit
# code the run ends with (0: the file is updated; any other: it is left byte for byte).
CASES = [
    ("bbs user's link to a root-only file", "bbs", "root", "MYSTIC.DAT", 70),
    ("bbs user's link to a root-only file, found ignoring case", "bbs", "root", "mystic.dat", 70),
    ("bbs user's link to a file of the bbs user", "bbs", "bbs", "MYSTIC.DAT", 0),
    ("root's link to a root-only file", "root", "root", "MYSTIC.DAT", 0),
]



def bridged_chain(test, victim):
    """The sysop's `MYSTIC.DAT -> mystic.dat` (for a BBS that writes lower-case names), and the
    BBS user's link of that name to root's file."""
    test.make_link("mystic.dat", "root")
    test.make_link(victim, "bbs", "mystic.dat")


def data_folder_swapped(test, victim):
    """The sysop's link into the BBS's data folder, which the BBS user replaced with a link to
    the folder holding root's file."""
    test.make_link(os.path.join(test.bbs, "data", os.path.basename(victim)), "root")
    test.make_link(os.path.dirname(victim), "bbs", "data")


def hard_link(name):
    """A hard link `name` to root's file, made as root: it stands for a system where any user may
    link any file (fs.protected_hardlinks = 0)."""
    return lambda test, victim: os.link(victim, os.path.join(test.bbs, name))


def own_file(test, victim):
    """The BBS user's own plain data file: the control."""
    path = test.make_file("bbs")
    os.rename(path, os.path.join(test.bbs, "MYSTIC.DAT"))


# Each case: what the BBS folder holds beside root's file, and the exit code of a root run.
HOSTILE_CASES = [
    ("bridged chain through root's relative link", bridged_chain, 70),
    ("data folder swapped for a link to root's folder", data_folder_swapped, 70),
    ("hard link to root's file", hard_link("MYSTIC.DAT"), 70),
    ("hard link to root's file, found ignoring case", hard_link("mystic.dat"), 70),
    ("the bbs user's own file", own_file, 0),
]


class LinkTest(unittest.TestCase):
    def setUp(self):
        self.bbs = self.system = None
        self.fresh_directories()

    def fresh_directories(self):
        """The BBS directory, owned by the BBS user, and a directory of root's elsewhere."""
        self.tearDown()
        self.bbs = tempfile.mkdtemp(prefix="dunrovik-bbs-")
        os.chmod(self.bbs, 0o755)
        os.chown(self.bbs, BBS_USER, BBS_USER)
        self.system = tempfile.mkdtemp(prefix="dunrovik-root-")
        os.chmod(self.system, 0o755)

    def tearDown(self):
        left = RUNS.left_behind(self.bbs) if self.bbs else ""
        for directory in (self.bbs, self.system):
            if directory:
                shutil.rmtree(directory, ignore_errors=True)
        self.assertEqual(left, "")

    def make_file(self, owner):
        """A data file owned by `owner` ("root": root-only, in root's directory; "bbs": the BBS
        user's, in the BBS directory). Returns its path."""
        directory = self.system if owner == "root" else self.bbs
        path = os.path.join(directory, "real.dat")
        with open(path, "wb") as f:
            f.write(BEFORE)
        os.chmod(path, 0o600)
        if owner == "bbs":
            os.chown(path, BBS_USER, BBS_USER)
        return path

    def make_link(self, target, owner, name="MYSTIC.DAT"):
        """A symbolic link `name` in the BBS directory to `target`, made by `owner`."""
        prefix = AS_BBS_USER if owner == "bbs" else []
        subprocess.run([*prefix, "ln", "-s", target, name], cwd=self.bbs, check=True)
        self.assertEqual(os.lstat(os.path.join(self.bbs, name)).st_uid,
                         BBS_USER if owner == "bbs" else 0)

    def run_tool(self, argument, prefix=()):
        done = subprocess.run([*prefix, *EMULATOR, TOOL, argument], cwd=self.bbs,
                              stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True, timeout=60)
        return done.returncode

    def test_links_are_followed_only_as_the_rule_allows(self):
        for title, link_owner, file_owner, name, code in CASES:
            with self.subTest(title):
                self.fresh_directories()
                target = self.make_file(file_owner)
                self.make_link(target, link_owner, name)
                entries = sorted(os.listdir(self.bbs))
                self.assertEqual(self.run_tool("250"), code)
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), AFTER if code == 0 else BEFORE)
                self.assertEqual(sorted(os.listdir(self.bbs)), entries)
                self.assertTrue(os.path.islink(os.path.join(self.bbs, name)))

    def test_a_bbs_user_cannot_turn_a_root_run_against_roots_file(self):
        for title, arrange, code in HOSTILE_CASES:
            with self.subTest(title):
                self.fresh_directories()
                victim = self.make_file("root")
                arrange(self, victim)
                self.assertEqual(self.run_tool("250"), code)
                with open(victim, "rb") as f:
                    self.assertEqual(f.read(), BEFORE)

    def test_a_count_that_does_not_fit_the_size_limit_leaves_the_file_as_it_was(self):
        for limit in (10, 11, 12):
            with self.subTest(limit=limit):
                self.fresh_directories()
                path = self.make_file("bbs")
                os.rename(path, os.path.join(self.bbs, "MYSTIC.DAT"))
                self.assertEqual(self.run_tool("250", ["prlimit", "--fsize=%d" % limit]), 61)
                with open(os.path.join(self.bbs, "MYSTIC.DAT"), "rb") as f:
                    self.assertEqual(f.read(), BEFORE)

    def test_dangling_link_ends_in_2_and_creates_nothing(self):
        target = os.path.join(self.system, "new.dat")
        self.make_link(target, "bbs")
        self.assertEqual(self.run_tool("250"), 2)
        self.assertEqual(os.listdir(self.system), [])
        self.assertEqual(os.listdir(self.bbs), ["MYSTIC.DAT"])


SKIPPED = 77  # CTest reports the test as skipped (SKIP_RETURN_CODE)

if __name__ == "__main__":
    if os.geteuid() != 0 or shutil.which("setpriv") is None or shutil.which("prlimit") is None:
        print("needs root, setpriv and prlimit (scripts/install-deps installs them)")
        sys.exit(SKIPPED)
    if sys.argv[1] == "--emulator":
        EMULATOR = shlex.split(sys.argv.pop(2))
        sys.argv.pop(1)
    TOOL = os.path.abspath(sys.argv.pop(1))
    RUNS = ToolRuns(TOOL, EMULATOR)
    result = unittest.main(verbosity=2, exit=False).result
    if result.testsRun == 0:
        sys.exit("no test case ran")
    sys.exit(0 if result.wasSuccessful() and not result.skipped else 1)
