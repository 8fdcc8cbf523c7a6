#!/usr/bin/env python3
"""A FUSE filesystem that shows a folder as it is, except that every entry seems to belong to one
made-up owner: what ntfs-3g with umask=0, bindfs --map or sshfs -o idmap=user show, where the
owners are not kept per file by the kernel. With "real" for the owner it shows the real owners and
lets the kernel judge access by them (default_permissions): what bindfs without a map and
virtiofs show.

Usage: made_up_owners_fs.py <backing folder> <mount point> <uid or "real">. Runs until unmounted.
"""
import os
import sys

from fusepy import FUSE, Operations

STAT_FIELDS = ("st_mode", "st_nlink", "st_size", "st_atime", "st_mtime", "st_ctime")


class MadeUpOwners(Operations):
    def __init__(self, backing, owner):
        self.backing = backing
        self.owner = owner

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def getattr(self, path, fh=None):
        status = os.lstat(self._path(path))
        real = self.owner is None
        return dict({name: getattr(status, name) for name in STAT_FIELDS},
                    st_uid=status.st_uid if real else self.owner,
                    st_gid=status.st_gid if real else self.owner)

    def readlink(self, path):
        return os.readlink(self._path(path))

    def readdir(self, path, fh):
        return [".", "..", *os.listdir(self._path(path))]

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self._path(path), length)

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)


if __name__ == "__main__":
    backing, mount_point, owner = sys.argv[1:4]
    real = owner == "real"
    FUSE(MadeUpOwners(os.path.abspath(backing), None if real else int(owner)), mount_point,
         foreground=True, nothreads=True, default_permissions=real)
