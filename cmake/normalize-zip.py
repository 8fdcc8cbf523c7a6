#!/usr/bin/env python3
"""Rewrites a zip archive in place with its members in the byte order of their names, owned by
user and group 0 (root) and without the times at which the files were staged, every other field of
each member kept, its data compressed again by the same method. The archive's bytes then depend
neither on the order in which the file system listed the packed files, nor on who packed them, nor
on when.

Usage: normalize-zip.py ARCHIVE
"""
import os
import struct
import sys
import zipfile

UNIX_OWNER = 0x7875  # "ux": version, then user and group id, each with its size
UNIX_TIMES = 0x5455  # "UT": flags, then modification, access and change time, as the flags say


def root_owned(extra: bytes) -> bytes:
    """The extra field with every Unix owner block saying user 0, group 0, and every time block
    giving the modification time for the access and change times too (those are when the files
    were staged, not part of the release)."""
    out = bytearray()
    at = 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, at)
        block = extra[at + 4:at + 4 + size]
        if tag == UNIX_OWNER:
            block = bytes([1, 4]) + bytes(4) + bytes([4]) + bytes(4)
        elif tag == UNIX_TIMES and size >= 5:
            block = block[:1] + block[1:5] * ((size - 1) // 4)
        out += struct.pack("<HH", tag, len(block)) + block
        at += 4 + size
    return bytes(out + extra[at:])


def main(path: str) -> None:
    with zipfile.ZipFile(path) as source:
        members = sorted(source.infolist(), key=lambda info: info.filename.encode())
        contents = [(info, source.read(info)) for info in members]
    temporary = path + ".sorted"
    with zipfile.ZipFile(temporary, "w") as target:
        for info, data in contents:
            copy = zipfile.ZipInfo(info.filename, info.date_time)
            copy.compress_type = info.compress_type
            copy.create_system = info.create_system
            copy.external_attr = info.external_attr
            copy.extra = root_owned(info.extra)
            target.writestr(copy, data)
    os.replace(temporary, path)


if __name__ == "__main__":
    main(sys.argv[1])
