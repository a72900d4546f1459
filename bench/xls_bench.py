#!/usr/bin/python3
"""The Python side of the spreadsheet benchmarks: the same 65,000 rows as
bench/xls_bench.cpp, written with python3-xlwt or read with python3-xlrd
(.xls); written with python3-xlsxwriter, or read with python3-openpyxl in
read-only mode, every cell's value (.xlsx).

usage: xls_bench.py write|read|xlsx-write|xlsx-read FILE     prints "seconds <n>"
"""
import datetime
import sys
import time

ROWS = 65000


def data():
    words = "语文数学英语物理化学生物历史地理政治音乐美术科学自然故事童话诗歌小说散文字典"
    titles = ["《" + words[(i * 7) % 36:(i * 7) % 36 + 2 + i % 5] + "第%d册》" % (i % 12 + 1) for i in range(200)]
    owners = ["图书室%d号柜" % (i + 1) for i in range(50)]
    surnames = "王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗".split()
    given = "伟 芳 娜 敏 静 丽 强 磊 军 洋 勇 艳 杰 娟 涛 明 超 秀英 华 平".split()
    names = [surnames[i % 20] + given[i // 20] for i in range(400)]
    addresses = ["青禾镇%d村%d组" % (i % 17 + 1, i % 9 + 1) for i in range(100)]
    return titles, owners, names, addresses


DATE_COLUMN = 5


def row_values(i, titles, owners, names, addresses):
    """The nine values of row i (from 0); column DATE_COLUMN is a date."""
    base = datetime.datetime(2015, 1, 1)
    return (i + 1, "978711%07d" % i, titles[i % 200], 10 + (i % 500) / 10.0, owners[i % 50],
            base + datetime.timedelta(days=i % 2000), str(10000 + i % 90000),
            names[(i % 20) + 20 * ((i // 20) % 20)], addresses[i % 100])


def write(path):
    import xlwt
    lists = data()
    start = time.perf_counter()
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Sheet1")
    date_style = xlwt.easyxf(num_format_str="yyyy-m-d")
    for i in range(ROWS):
        for c, v in enumerate(row_values(i, *lists)):
            if c == DATE_COLUMN:
                ws.write(i, c, v, date_style)
            else:
                ws.write(i, c, v)
    wb.save(path)
    print("seconds %f" % (time.perf_counter() - start))


def read(path):
    import xlrd
    start = time.perf_counter()
    book = xlrd.open_workbook(path)
    cells = 0
    for sh in book.sheets():
        for r in range(sh.nrows):
            for v in sh.row_values(r):
                cells += v != ""
    print("seconds %f" % (time.perf_counter() - start))
    print("cells %d" % cells)


def xlsx_write(path):
    import xlsxwriter
    lists = data()
    start = time.perf_counter()
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("Sheet1")
    date_style = wb.add_format({"num_format": "yyyy-m-d"})
    for i in range(ROWS):
        for c, v in enumerate(row_values(i, *lists)):
            ws.write(i, c, v, date_style if c == DATE_COLUMN else None)
    wb.close()
    print("seconds %f" % (time.perf_counter() - start))


def xlsx_read(path):
    import openpyxl
    start = time.perf_counter()
    book = openpyxl.load_workbook(path, read_only=True)
    cells = 0
    for ws in book.worksheets:
        for row in ws.iter_rows(values_only=True):
            for v in row:
                cells += v is not None
    book.close()
    print("seconds %f" % (time.perf_counter() - start))
    print("cells %d" % cells)


if __name__ == "__main__":
    {"write": write, "read": read, "xlsx-write": xlsx_write, "xlsx-read": xlsx_read}[sys.argv[1]](sys.argv[2])
