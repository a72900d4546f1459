#!/usr/bin/python3
"""Looks at a compound file through xlrd's own container reader (compdoc),
which shares no code with ours.

usage: cfb_xlrd.py streams FILE PATH...   one line per stream: PATH<TAB>size<TAB>sha1
       cfb_xlrd.py cells FILE             every sheet's cells, one line each
Exits non-zero when xlrd complains (its warnings included).
"""
import hashlib
import io
import sys

import xlrd
from xlrd import compdoc


def streams(path, names):
    with open(path, "rb") as f:
        mem = f.read()
    log = io.StringIO()
    doc = compdoc.CompDoc(mem, logfile=log)
    for name in names:
        data = doc.get_named_stream(name)
        if data is None:
            print("missing stream: %r" % name, file=sys.stderr)
            return 1
        print("%s\t%d\t%s" % (name, len(data), hashlib.sha1(data).hexdigest()))
    if "WARNING" in log.getvalue():
        print(log.getvalue(), file=sys.stderr)
        return 1
    return 0


def cells(path):
    log = io.StringIO()
    book = xlrd.open_workbook(path, logfile=log)
    for sheet in book.sheets():
        print("sheet %s %dx%d" % (sheet.name, sheet.nrows, sheet.ncols))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    print("%d,%d\t%d\t%r" % (r, c, cell.ctype, cell.value))
    if "WARNING" in log.getvalue():
        print(log.getvalue(), file=sys.stderr)
        return 1
    return 0


def main():
    if sys.argv[1] == "streams":
        return streams(sys.argv[2], sys.argv[3:])
    return cells(sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
