#!/usr/bin/python3
"""Writes the peer test's template workbook with python3-xlwt.

Sheet "导出" looks like an export workbook that was used before: a title,
centred headers, numbers (12345, an ISBN, 2.5), dates in "yyyy-m-d"
(2015-6-14 and the serials 59, 60 and 61), a text-formatted column, a
boolean, long strings that make the shared string table span several
CONTINUE records in 8- and 16-bit form, and cells outside A1:AZ5000 that an
export must leave alone. Sheet "其他" holds cells with fonts, borders,
number formats and widths that saving the first sheet must not touch, among
them numbers in formats of the file's own (which Gnumeric numbers among the
built-in date formats' ids).

With --1904 it writes instead a small workbook in the 1904 date system.

usage: xls_template.py OUT.xls [--1904]
"""
import sys

import xlwt

if "--1904" in sys.argv:
    wb = xlwt.Workbook(encoding="utf-8")
    wb.dates_1904 = True
    ws = wb.add_sheet("1904")
    ws.write(0, 0, 40707, xlwt.easyxf(num_format_str="yyyy-m-d"))
    ws.write(1, 0, 0, xlwt.easyxf(num_format_str="yyyy-m-d"))
    wb.save(sys.argv[1])
    sys.exit(0)

wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("导出")
left = xlwt.easyxf("align: horiz left")
centre = xlwt.easyxf("align: horiz centre")
right = xlwt.easyxf("align: horiz right")
date = xlwt.easyxf(num_format_str="yyyy-m-d")
text = xlwt.easyxf(num_format_str="@")
boxed = xlwt.easyxf("font: bold on, name 宋体; borders: left thin, right thin, top thin, bottom thin; "
                    "pattern: pattern solid, fore_colour yellow")

ws.write(0, 0, "图书室所有书籍名册", left)
for c, h in enumerate(["条形码", "书名", "金额", "所有者", "数量"]):
    ws.write(2, c, h, centre)
ws.write(3, 0, 9787111234567)
ws.write(3, 1, "《红楼梦》")
ws.write(3, 2, 2.5)
ws.write(3, 3, "张三")
ws.write(3, 4, "3", text)
ws.write(4, 0, 12345)
ws.write(4, 1, "长" * 700)
ws.write(4, 2, 29.8)
ws.write(4, 3, 42169, date)
ws.write(4, 4, True)
ws.write(5, 0, 59, date)
ws.write(5, 1, 60, date)
ws.write(5, 2, 61, date)
ws.write(5, 3, "", boxed)
ws.write(5, 4, -0.125, right)
for r in range(6, 40):
    ws.write(r, 0, "第%d行" % r)
    ws.write(r, 1, ("abc%d " % r) * (40 + r) + "中文混合" * (30 + r))
    ws.write(r, 2, r * 1.25)
    ws.write(r, 5, None, date)  # a formatted empty cell
ws.write(5000, 0, "第5001行，在清除范围以外")
ws.write(5000, 1, 42169, date)
ws.write(0, 52, "BA列，在清除范围以外", right)
for c, w in enumerate([17, 20, 8, 12]):
    ws.col(c).width = 256 * w

other = wb.add_sheet("其他")
other.write(0, 0, "其他工作表", boxed)
other.write(1, 1, 3.14159, xlwt.easyxf(num_format_str="0.00"))
other.write(2, 2, 42169, xlwt.easyxf(num_format_str='yyyy"年"m"月"d"日"'))
other.write(3, 3, "右", right)
other.write(4, 0, "共用的字符串")
other.write(5, 0, "张三")
other.write(6, 1, 2.5, xlwt.easyxf(num_format_str="#,##0.000"))
other.write(7, 1, 0.125, xlwt.easyxf(num_format_str="0.0%"))
other.col(0).width = 256 * 30
other.col(2).width = 256 * 15
wb.save(sys.argv[1])
