#!/usr/bin/python3
"""Prints what python3-xlrd (formatting_info=True) reads from .xls files, one
line per item, for the peer tests to compare with the codec's own reading.

  sheet <TAB> index <TAB> name
  cell <TAB> A1 <TAB> type <TAB> value <TAB> format <TAB> alignment
  width <TAB> column index <TAB> width in 1/256 character

type is text, number, bool, error or blank (blank cells only with --blanks);
dates are numbers; numbers print as "%.17g"; errors as their code. format is
"#<id>" followed by "|<format string>" for custom formats (id >= 164), or
with --format-strings the format string alone, without backslashes and
double quotes and in lower case (peers spell the same format differently:
yyyy"年"m"月" and yyyy年m月, yyyy-m-d and yyyy\-m\-d). With --xf each cell
line ends with one more field: the XF's font, border and fill as numbers,
which mean something only within one file.

usage: xls_xlrd_dump.py [--blanks] [--format-strings] [--xf] FILE...
"""
import sys

import xlrd

args = sys.argv[1:]
blanks = "--blanks" in args
strings = "--format-strings" in args
with_xf = "--xf" in args
files = [a for a in args if not a.startswith("--")]


def colname(c):
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


TYPES = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "number",
         xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error", xlrd.XL_CELL_BLANK: "blank"}

for f in files:
    book = xlrd.open_workbook(f, formatting_info=True)
    for i in range(book.nsheets):
        sh = book.sheet_by_index(i)
        print("sheet\t%d\t%s" % (i, esc(sh.name)))
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY or (cell.ctype == xlrd.XL_CELL_BLANK and not blanks):
                    continue
                t = TYPES[cell.ctype]
                if t == "text":
                    v = esc(cell.value)
                elif t == "number":
                    v = "%.17g" % cell.value
                elif t == "bool":
                    v = "TRUE" if cell.value else "FALSE"
                elif t == "error":
                    v = "%d" % cell.value
                else:
                    v = ""
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str
                if strings:
                    fs = fmt.replace("\\", "").replace('"', "").lower()
                else:
                    fs = "#%d" % xf.format_key + ("|" + esc(fmt) if xf.format_key >= 164 else "")
                line = "cell\t%s%d\t%s\t%s\t%s\t%d" % (colname(c), r + 1, t, v, fs, xf.alignment.hor_align)
                if with_xf:
                    b, bg = xf.border, xf.background
                    line += "\tfont=%d border=%d,%d,%d,%d fill=%d,%d" % (
                        xf.font_index, b.left_line_style, b.right_line_style, b.top_line_style,
                        b.bottom_line_style, bg.fill_pattern, bg.pattern_colour_index)
                print(line)
        for c in sorted(sh.colinfo_map):
            print("width\t%d\t%d" % (c, sh.colinfo_map[c].width))
