#!/usr/bin/python3
"""Prints what python3-openpyxl reads from an .xlsx file (the last results of
formulas, data_only=True), one line per item, for the peer tests to compare
with the codec's own reading:

  book <TAB> 1900|1904 <TAB> index of the active sheet
  sheet <TAB> index <TAB> name
  cell <TAB> A1 <TAB> type <TAB> value <TAB> date|- <TAB> number format

type is text, number, bool or error; dates and times are numbers (their
serial in the workbook's date system), printed as numbers are, "%.17g".
Text escapes backslash, tab, line feed and carriage return.

usage: xlsx_openpyxl_dump.py FILE
"""
import datetime
import sys

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904, to_excel


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
mac = wb.epoch == CALENDAR_MAC_1904
print("book\t%s\t%d" % ("1904" if mac else "1900", wb.index(wb.active)))
for i, ws in enumerate(wb.worksheets):
    print("sheet\t%d\t%s" % (i, esc(ws.title)))
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if v is None:
                continue
            if c.data_type == "e":
                t, s = "error", str(v)
            elif isinstance(v, bool):
                t, s = "bool", "TRUE" if v else "FALSE"
            elif isinstance(v, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
                t, s = "number", "%.17g" % to_excel(v, wb.epoch)
            elif isinstance(v, (int, float)):
                t, s = "number", "%.17g" % v
            else:
                t, s = "text", esc(str(v))
            print("cell\t%s\t%s\t%s\t%s\t%s" % (c.coordinate, t, s, "date" if c.is_date else "-", esc(c.number_format)))
