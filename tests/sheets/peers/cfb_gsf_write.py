#!/usr/bin/python3
"""Writes a compound file with libgsf's own writer, for tests that need a
file our writer cannot vouch for (4096-byte sectors among them).

usage: cfb_gsf_write.py OUT SECTOR_SIZE ENTRY...

ENTRY is one of
  path=FILE    a stream holding FILE's bytes
  path:N       a stream of N pattern bytes: byte i is (i * 7 + len(name)) % 251,
               name being the last part of path
  path/        an empty storage
Storages in a path ("Sub/Inner") are made as needed.
"""
import sys

import gi

gi.require_version("Gsf", "1")
from gi.repository import Gsf  # noqa: E402


def pattern(name, n):
    k = len(name)
    return bytes((i * 7 + k) % 251 for i in range(n))


def parse(entries):
    tree = {}
    for arg in entries:
        if arg.endswith("/"):
            path, data = arg[:-1], None
        elif "=" in arg:
            path, src = arg.split("=", 1)
            with open(src, "rb") as f:
                data = f.read()
        else:
            path, n = arg.rsplit(":", 1)
            data = pattern(path.split("/")[-1], int(n))
        parts = path.split("/")
        node = tree
        for part in parts[:-1]:
            node = node.setdefault(part, {})
        node[parts[-1]] = {} if data is None else data
    return tree


def write(parent, tree):
    for name, value in tree.items():
        if isinstance(value, dict):
            child = parent.new_child(name, True)
            write(child, value)
        else:
            child = parent.new_child(name, False)
            if value:
                child.write(value)
        child.close()


def main():
    out, sector = sys.argv[1], int(sys.argv[2])
    sink = Gsf.OutputStdio.new(out)
    ole = Gsf.OutfileMSOle.new_full(sink, sector, 64)
    write(ole, parse(sys.argv[3:]))
    ole.close()


if __name__ == "__main__":
    main()
