#!/usr/bin/python3
"""Prints rows of a workbook's first sheet as python3-xlrd reads them, in the
form the export tests use for their own reading: for each row one line of
values and one line of number formats and alignments.

  T:9787111234567 | N:3 | D:2015-6-14 | -
  General/centre | @/general | yyyy-m-d/left

T: text, N: a number (as the General format shows it), D: a number shown
as a date (year-month-day without leading zeros), - an empty cell.

usage: export_rows.py FILE ROWS COLUMNS
"""
import sys

import xlrd

ALIGN = {0: "general", 1: "left", 2: "centre", 3: "right"}

path, rows, cols = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
book = xlrd.open_workbook(path, formatting_info=True)
sheet = book.sheet_by_index(0)


def number(v):
    if v == int(v) and abs(v) < 1e15:
        return "%d" % v
    return "%.15g" % v


for r in range(rows):
    values, styles = [], []
    for c in range(cols):
        if r < sheet.nrows and c < sheet.ncols:
            cell = sheet.cell(r, c)
            xf = book.xf_list[cell.xf_index]
        else:
            cell, xf = None, book.xf_list[15]
        if cell is None or cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
            values.append("-")
        elif cell.ctype == xlrd.XL_CELL_TEXT:
            values.append("T:" + cell.value)
        elif cell.ctype == xlrd.XL_CELL_DATE:
            y, m, d = xlrd.xldate_as_tuple(cell.value, book.datemode)[:3]
            values.append("D:%d-%d-%d" % (y, m, d))
        else:
            values.append("N:" + number(cell.value))
        fmt = book.format_map[xf.format_key].format_str
        styles.append("%s/%s" % (fmt, ALIGN.get(xf.alignment.hor_align, "other")))
    print(" | ".join(values))
    print(" | ".join(styles))
