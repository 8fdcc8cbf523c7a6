#!/usr/bin/env python3
"""Rewrites a gzip-compressed tar archive in place with its members in the byte order of their
names, owned by user and group 0 (root), folders and executables rwxr-xr-x and other files
rw-r--r--, every member's time and data kept, in the POSIX ustar format, compressed at the best
level with no file name and no time in the gzip header (as `gzip -9n`). The archive's bytes then
depend neither on the order in which the file system listed the packed files, nor on who packed
them under which umask, nor on when.

Usage: normalize-tarball.py ARCHIVE
"""
import gzip
import io
import os
import sys
import tarfile


def main(path: str) -> None:
    with tarfile.open(path, "r:gz") as source:
        members = sorted(source.getmembers(), key=lambda member: member.name.encode())
        contents = [(member, source.extractfile(member).read() if member.isfile() else None)
                    for member in members]
    archive = io.BytesIO()
    with tarfile.open(fileobj=archive, mode="w", format=tarfile.USTAR_FORMAT) as target:
        for member, data in contents:
            member.uid = member.gid = 0
            member.uname = member.gname = "root"
            member.mode = 0o755 if member.isdir() or member.mode & 0o100 else 0o644
            target.addfile(member, io.BytesIO(data) if data is not None else None)
    temporary = path + ".sorted"
    with open(temporary, "wb") as raw, gzip.GzipFile(filename="", mode="wb", compresslevel=9,
                                                     fileobj=raw, mtime=0) as compressed:
        compressed.write(archive.getvalue())
    os.replace(temporary, path)


if __name__ == "__main__":
    main(sys.argv[1])
