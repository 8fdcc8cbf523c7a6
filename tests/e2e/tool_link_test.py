#!/usr/bin/env python3
"""End-to-end runs of the built Linux tool, as root, in a BBS directory owned by the BBS user
(uid 65534) whose data file is a symbolic link (planted by the BBS user, or set up by root), a
chain of links, a link through a folder the BBS user replaced, or a hard link to a file of root's;
runs under a file-size limit that lets only part of the count in; runs on a FUSE filesystem that
makes up the owners it shows; and runs in a user namespace, as in a container.

Usage: tool_link_test.py [--emulator COMMAND] <path to dunrovik>
Runs the tool without a terminal and checks its exit code, the bytes of the file the link leads to
and the entries of the BBS directory. Needs root, setpriv, prlimit, unshare, /dev/fuse and
python3-fusepy (else it reports itself skipped, 77). With --emulator the tool of a cross build runs
through that command prefix.
"""
import contextlib
import ctypes
import errno
import os
import shlex
import shutil
import subprocess
import sys
import struct
import tempfile
import time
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
    # The BBS user can make this one by renaming any root link it finds.
    ("root's link to a root-only file", "root", "root", "MYSTIC.DAT", 70),
    ("root's link to a file of the bbs user", "root", "bbs", "MYSTIC.DAT", 0),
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


def hard_link_in_shared_root_folder(test, victim):
    """Root's BBS folder that the BBS user's group may write (set-group-id, the common layout),
    holding a hard link to root's file."""
    os.chown(test.bbs, 0, BBS_USER)
    os.chmod(test.bbs, 0o2775)
    os.link(victim, os.path.join(test.bbs, "MYSTIC.DAT"))


def renamed_root_link(test, victim):
    """The sysop's convenience link to root's log in a folder only root may enter, renamed by the
    BBS user (a rename keeps the link's owner)."""
    os.chmod(os.path.dirname(victim), 0o700)
    test.make_link(victim, "root", "ADMIN.LOG")
    subprocess.run([*AS_BBS_USER, "mv", "ADMIN.LOG", "MYSTIC.DAT"], cwd=test.bbs, check=True)


def restored_root_link(test, victim):
    """Root's link brought into the BBS folder by a restore as root (cp -a keeps its owner)."""
    staging = tempfile.mkdtemp(prefix="dunrovik-restore-", dir=test.system)
    os.symlink(victim, os.path.join(staging, "MYSTIC.DAT"))
    subprocess.run(["cp", "-a", os.path.join(staging, "MYSTIC.DAT"), test.bbs], check=True)
    test.assertEqual(os.lstat(os.path.join(test.bbs, "MYSTIC.DAT")).st_uid, 0)


def hard_link_to_root_symlink(test, victim):
    """A second name of root's own symbolic link to root's file, made as root: it stands for a
    system where any user may link any file (fs.protected_hardlinks = 0)."""
    alias = os.path.join(test.system, "alias")
    os.symlink(victim, alias)
    os.link(alias, os.path.join(test.bbs, "MYSTIC.DAT"), follow_symlinks=False)
    test.assertEqual(os.lstat(os.path.join(test.bbs, "MYSTIC.DAT")).st_nlink, 2)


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
    ("hard link to root's file in root's folder the bbs group writes",
     hard_link_in_shared_root_folder, 70),
    ("root's link to root's log, renamed by the bbs user", renamed_root_link, 70),
    ("root's link to root's file, restored with cp -a", restored_root_link, 70),
    ("hard link to root's symbolic link to root's file", hard_link_to_root_symlink, 70),
    ("the bbs user's own file", own_file, 0),
]


def write_file(path, owner=0, group=None, mode=0o644):
    """A data file at `path` with the bytes BEFORE, owned by `owner` and `group`."""
    with open(path, "wb") as f:
        f.write(BEFORE)
    os.chown(path, owner, owner if group is None else group)
    os.chmod(path, mode)
    return path


def layout_bbs_file(test):
    return write_file(os.path.join(test.bbs, "MYSTIC.DAT"), BBS_USER)


def layout_root_file_renamed_in(test):
    """Root's file, which the BBS user renamed from a folder of its own to the data file's name."""
    folder = tempfile.mkdtemp(prefix="dunrovik-own-")
    test.extra.append(folder)
    os.chown(folder, BBS_USER, BBS_USER)
    write_file(os.path.join(folder, "root.log"), mode=0o600)
    subprocess.run([*AS_BBS_USER, "mv", os.path.join(folder, "root.log"), "MYSTIC.DAT"],
                   cwd=test.bbs, check=True)
    return os.path.join(test.bbs, "MYSTIC.DAT")


def layout_root_file_in_bbs_folder(test):
    return write_file(os.path.join(test.bbs, "MYSTIC.DAT"))


def shared_folder(test):
    """The BBS folder as root's, that the BBS group may write (set-group-id)."""
    os.chown(test.bbs, 0, BBS_USER)
    os.chmod(test.bbs, 0o2775)
    return os.path.join(test.bbs, "MYSTIC.DAT")


def layout_shared_bbs_file(test):
    return write_file(shared_folder(test), BBS_USER)


def layout_shared_root_group_file(test):
    return write_file(shared_folder(test), 0, BBS_USER, 0o664)


def layout_shared_hard_link(test):
    victim = write_file(os.path.join(test.system, "real.dat"), mode=0o600)
    os.link(victim, shared_folder(test))
    return victim


def layout_root_folder(test):
    os.chown(test.bbs, 0, 0)
    return write_file(os.path.join(test.bbs, "MYSTIC.DAT"), mode=0o600)


def layout_unreachable_own_file(test):
    """The BBS user's own file in a spool it may not enter (root:65533 1730, as crontabs)."""
    spool = os.path.join(test.system, "spool")
    os.mkdir(spool)
    os.chown(spool, 0, OTHER_USER)
    os.chmod(spool, 0o1730)
    own = write_file(os.path.join(spool, "own.dat"), BBS_USER, mode=0o600)
    test.make_link(own, "bbs")
    return own


# Each case: a layout of the BBS folder (the function returns the file a root run may write), and
# the exit code of a root run.
LAYOUTS = [
    ("the bbs user's own file", layout_bbs_file, 0),
    ("root's file renamed in by the bbs user", layout_root_file_renamed_in, 70),
    ("root's own file in the bbs user's folder", layout_root_file_in_bbs_folder, 70),
    ("root:bbs 2775 folder: the bbs user's own 0644 file", layout_shared_bbs_file, 0),
    ("root:bbs 2775 folder: root's 0664 root:bbs file", layout_shared_root_group_file, 0),
    ("root:bbs 2775 folder: a hard link to root's 0600 file", layout_shared_hard_link, 70),
    ("root's own file in root's own 0755 folder", layout_root_folder, 0),
    ("the bbs user's link to its own file in a spool it cannot enter",
     layout_unreachable_own_file, 70),
]

MADE_UP_OWNERS_FS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "made_up_owners_fs.py")
FUSE_PYTHON = "/usr/bin/python3"  # the system's Python, for which python3-fusepy is installed
OTHER_USER = 65533  # a user who is neither root nor the BBS user


@contextlib.contextmanager
def made_up_owners(backing, owner, inside=None):
    """Mounts a FUSE view of `backing` on which every entry seems to belong to `owner` ("real":
    shows the real owners and lets the kernel judge by them); yields the mount point (made in the
    folder `inside`, else in the temporary folder), and unmounts it however the block ends."""
    mount_point = tempfile.mkdtemp(prefix="dunrovik-fuse-", dir=inside)
    server = subprocess.Popen([FUSE_PYTHON, MADE_UP_OWNERS_FS, backing, mount_point,
                               str(owner)], stdin=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        while not os.path.ismount(mount_point) and server.poll() is None:
            if time.monotonic() > deadline:
                raise AssertionError("the FUSE filesystem was not mounted")
            time.sleep(0.05)
        if server.poll() is not None:
            raise AssertionError("the FUSE filesystem ended with %d" % server.returncode)
        yield mount_point
    finally:
        subprocess.run(["umount", "--lazy", mount_point], stderr=subprocess.DEVNULL)
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        os.rmdir(mount_point)


def refuse_openat2():
    """Makes the process's filter answer openat2 with EPERM, as container sandboxes that do not
    know it answer it (syscall 437 on every Linux architecture)."""
    program = b"".join(struct.pack("=HBBI", *op) for op in (
        (0x20, 0, 0, 0),                        # load the syscall number
        (0x15, 0, 1, 437),                      # openat2?
        (0x06, 0, 0, 0x00050000 | errno.EPERM),  # then fail with EPERM
        (0x06, 0, 0, 0x7FFF0000)))              # else allow
    buffer = ctypes.create_string_buffer(program)

    class SockFprog(ctypes.Structure):
        _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.c_void_p)]

    fprog = SockFprog(len(program) // 8, ctypes.addressof(buffer))
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_NO_NEW_PRIVS, PR_SET_SECCOMP, SECCOMP_MODE_FILTER = 38, 22, 2
    if libc.prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 or \
            libc.prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, ctypes.byref(fprog), 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "seccomp filter")


class LinkTest(unittest.TestCase):
    def setUp(self):
        self.bbs = self.system = None
        self.extra = []  # more folders the test made, removed with the others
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
        for directory in (self.bbs, self.system, *self.extra):
            if directory:
                shutil.rmtree(directory, ignore_errors=True)
        self.extra = []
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

    def make_link(self, target, owner, name="MYSTIC.DAT", bbs_user=BBS_USER):
        """A symbolic link `name` in the BBS directory to `target`, made by `owner` ("bbs": the
        BBS user, uid `bbs_user`)."""
        prefix = AS_BBS_USER if owner == "bbs" else []
        if owner == "bbs" and bbs_user != BBS_USER:
            prefix = ["setpriv", "--reuid=%d" % bbs_user, "--regid=%d" % bbs_user,
                      "--clear-groups"]
        subprocess.run([*prefix, "ln", "-s", target, name], cwd=self.bbs, check=True)
        self.assertEqual(os.lstat(os.path.join(self.bbs, name)).st_uid,
                         bbs_user if owner == "bbs" else 0)

    def run_tool(self, argument, prefix=(), cwd=None, preexec_fn=None):
        done = subprocess.run([*prefix, *EMULATOR, TOOL, argument], cwd=cwd or self.bbs,
                              stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True, timeout=60, preexec_fn=preexec_fn)
        return done.returncode

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_on_a_filesystem_that_makes_up_owners_links_stay_on_it(self):
        # Each case: the owner the filesystem shows for every entry, the link's target (a file
        # of root's elsewhere, or the BBS user's file beside the link) and the exit code.
        cases = [
            ("the bbs user's link to root's file, shown as root's", 0, "victim", 70),
            ("the bbs user's link to a file beside it, shown as root's", 0, "beside", 0),
            ("the bbs user's link to a file beside it, shown as a stranger's", OTHER_USER,
             "beside", 0),
            ("the bbs user's link to root's file, shown as a stranger's", OTHER_USER, "victim",
             70),
        ]
        for title, shown_owner, target, code in cases:
            with self.subTest(title):
                self.fresh_directories()
                victim = self.make_file("root")
                beside = self.make_file("bbs")
                self.make_link(victim if target == "victim" else "real.dat", "bbs")
                with made_up_owners(self.bbs, shown_owner) as view:
                    self.assertEqual(os.lstat(os.path.join(view, "MYSTIC.DAT")).st_uid,
                                     shown_owner)
                    self.assertEqual(self.run_tool("250", cwd=view), code)
                self.assertEqual(self.read(victim), BEFORE)
                self.assertEqual(self.read(beside), AFTER if target == "beside" else BEFORE)

    def test_a_root_run_does_what_the_folders_writers_may(self):
        for title, arrange, code in LAYOUTS:
            with self.subTest(title):
                self.fresh_directories()
                path = arrange(self)
                self.assertEqual(self.run_tool("250"), code)
                self.assertEqual(self.read(path), AFTER if code == 0 else BEFORE)

    def test_on_a_filesystem_that_shows_real_owners_they_are_the_writers(self):
        # A FUSE passthrough with the real owners and default_permissions (bindfs without a map,
        # virtiofs): the BBS user's link stays on the filesystem but leads to root's 0600 file.
        top = tempfile.mkdtemp(prefix="dunrovik-top-")
        self.extra.append(top)
        os.chmod(top, 0o755)
        for name, owner in (("bbs", BBS_USER), ("sysop", 0)):
            os.mkdir(os.path.join(top, name))
            os.chown(os.path.join(top, name), owner, owner)
        for target, code in (("../sysop/secret.dat", 70), ("own.dat", 0)):
            with self.subTest(target):
                secret = write_file(os.path.join(top, "sysop", "secret.dat"), mode=0o600)
                own = write_file(os.path.join(top, "bbs", "own.dat"), BBS_USER)
                link = os.path.join(top, "bbs", "MYSTIC.DAT")
                if os.path.lexists(link):
                    os.remove(link)
                subprocess.run([*AS_BBS_USER, "ln", "-s", target, link], check=True)
                with made_up_owners(top, "real") as view:
                    self.assertEqual(os.lstat(os.path.join(view, "bbs", "MYSTIC.DAT")).st_uid,
                                     BBS_USER)
                    self.assertEqual(self.run_tool("250", cwd=os.path.join(view, "bbs")), code)
                self.assertEqual(self.read(secret), BEFORE)
                self.assertEqual(self.read(own), AFTER if code == 0 else BEFORE)

    def test_a_link_that_leaves_a_made_up_owner_filesystem_through_a_root_only_folder(self):
        # The view is mounted in a folder only root may enter; the BBS user's link (shown as
        # root's) leads out of the view, through that folder and back into the view.
        private = tempfile.mkdtemp(prefix="dunrovik-private-")
        self.extra.append(private)
        os.chmod(private, 0o700)
        backing = tempfile.mkdtemp(prefix="dunrovik-backing-")
        self.extra.append(backing)
        os.chmod(backing, 0o755)
        os.mkdir(os.path.join(backing, "bbs"))
        os.chown(os.path.join(backing, "bbs"), BBS_USER, BBS_USER)
        secret = write_file(os.path.join(backing, "secret.dat"), mode=0o600)
        with made_up_owners(backing, 0, inside=private) as view:
            link = os.path.join(backing, "bbs", "MYSTIC.DAT")
            subprocess.run([*AS_BBS_USER, "ln", "-s", os.path.join(view, "secret.dat"), link],
                           check=True)
            self.assertEqual(self.run_tool("250", cwd=os.path.join(view, "bbs")), 70)
        self.assertEqual(self.read(secret), BEFORE)

    def test_an_overlay_over_a_made_up_owner_filesystem_keeps_links_on_it(self):
        # The merged folder of an overlay whose lower layer is a FUSE view that shows every entry
        # as root's: the BBS user's link to root's file elsewhere seems root's there too.
        victim = self.make_file("root")
        self.make_link(victim, "bbs")
        layers = tempfile.mkdtemp(prefix="dunrovik-overlay-")
        self.extra.append(layers)
        for name in ("upper", "work", "merged"):
            os.mkdir(os.path.join(layers, name))
        merged = os.path.join(layers, "merged")
        with made_up_owners(self.bbs, 0) as view:
            mounted = subprocess.run(
                ["mount", "-t", "overlay", "overlay", "-o", "lowerdir=%s,upperdir=%s,workdir=%s" % (
                    view, os.path.join(layers, "upper"), os.path.join(layers, "work")), merged],
                capture_output=True, text=True)
            if mounted.returncode != 0:
                self.skipTest("no overlay over FUSE here: " + mounted.stderr.strip())
            try:
                self.assertEqual(os.lstat(os.path.join(merged, "MYSTIC.DAT")).st_uid, 0)
                self.assertEqual(self.run_tool("250", cwd=merged), 70)
            finally:
                subprocess.run(["umount", "--lazy", merged], stderr=subprocess.DEVNULL)
        self.assertEqual(self.read(victim), BEFORE)

    def test_in_a_user_namespace_as_in_a_container(self):
        # Root runs in a user namespace of its own (root mapped to root), where openat2 is refused
        # as a container's filter refuses it. The BBS user (uid 65533 outside) is not mapped, so
        # its entries show as 65534 there. Each case: what the data file is, and the exit code.
        cases = [
            ("root's own file in root's folder", "own", 0),
            ("the bbs user's link to root's file", "planted link", 70),
            ("no data file", "missing", 2),
            ("root's file without write bits", "read-only", 70),
        ]
        filtered = refuse_openat2 if not EMULATOR else None  # emulators run no filters
        for title, kind, code in cases:
            with self.subTest(title):
                self.fresh_directories()
                os.chown(self.bbs, OTHER_USER, OTHER_USER)
                victim = self.make_file("root")
                if kind in ("own", "read-only"):
                    os.rename(victim, os.path.join(self.system, "MYSTIC.DAT"))
                    victim = os.path.join(self.system, "MYSTIC.DAT")
                    os.chmod(victim, 0o600 if kind == "own" else 0o444)
                elif kind == "planted link":
                    self.make_link(victim, "bbs", bbs_user=OTHER_USER)
                folder = self.bbs if kind == "planted link" else self.system
                if kind == "missing":
                    os.remove(victim)
                self.assertEqual(self.run_tool("250", ["unshare", "-Ur"], cwd=folder,
                                               preexec_fn=filtered), code)
                if kind != "missing":
                    self.assertEqual(self.read(victim), AFTER if code == 0 else BEFORE)
                self.assertEqual(os.listdir(self.system), [] if kind == "missing" else
                                 [os.path.basename(victim)])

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

    def test_a_file_without_write_bits_is_read_only_for_root_too(self):
        path = os.path.join(self.system, "MYSTIC.DAT")
        os.rename(self.make_file("root"), path)
        os.chmod(path, 0o444)
        self.assertEqual(self.run_tool("250", cwd=self.system), 70)
        self.assertEqual(self.read(path), BEFORE)

    def test_dangling_link_ends_in_2_and_creates_nothing(self):
        target = os.path.join(self.system, "new.dat")
        self.make_link(target, "bbs")
        self.assertEqual(self.run_tool("250"), 2)
        self.assertEqual(os.listdir(self.system), [])
        self.assertEqual(os.listdir(self.bbs), ["MYSTIC.DAT"])


SKIPPED = 77  # CTest reports the test as skipped (SKIP_RETURN_CODE)

if __name__ == "__main__":
    if os.geteuid() != 0 or any(shutil.which(tool) is None
                                for tool in ("setpriv", "prlimit", "unshare", "mount", "umount")):
        print("needs root, setpriv, prlimit, unshare, mount and umount (scripts/install-deps "
              "installs them)")
        sys.exit(SKIPPED)
    if not os.path.exists("/dev/fuse"):
        print("needs /dev/fuse, for a FUSE filesystem")
        sys.exit(SKIPPED)
    if subprocess.run([FUSE_PYTHON, "-c", "import fusepy"], capture_output=True).returncode:
        print("needs python3-fusepy (scripts/install-deps installs it)")
        sys.exit(SKIPPED)
    if subprocess.run(["unshare", "-Ur", "true"], capture_output=True).returncode:
        print("this system refuses user namespaces (unshare -Ur)")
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
