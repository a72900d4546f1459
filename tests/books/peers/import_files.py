#!/usr/bin/python3
"""Import files from outside programs, for the import tests.

    import_files.py OUTDIR

writes into OUTDIR, for each import (books, readers):
  xlwt-books.xls, xlwt-readers.xls   written by python3-xlwt: numbers, text
                                     that looks like a number, dates, and an
                                     empty A cell that ends the data
  xlwt-reader-errors.xls             a reader file whose row 3 holds the
                                     error value #REF! for a card
  lo-books.fods, lo-readers.fods     flat OpenDocument sheets with formulas
                                     and their values, for LibreOffice to
                                     turn into .xls

The values are the ones tests/books/test_import_peers.cpp expects.
"""
import datetime
import os
import sys
from xml.sax.saxutils import escape, quoteattr

import xlwt

OUT = sys.argv[1]

BOOK_HEADER = ["条形码", "书名", "金额", "所有者", "数量"]
READER_HEADER = ["阅览证", "姓名", "性别", "联系电话", "地址"]


def xlwt_file(name, header, rows, notes_first=False):
    book = xlwt.Workbook(encoding="utf-8")
    if notes_first:
        # A sheet before the data that is not the active one: the import
        # reads the active sheet, so its A2 must not be taken for data.
        notes = book.add_sheet("说明")
        notes.write(1, 0, "12345")
        notes.set_selected(False)
    sheet = book.add_sheet("Sheet1")
    if notes_first:
        sheet.set_selected(True)
        book.active_sheet = 1
    styles = {
        "0.00": xlwt.easyxf(num_format_str="0.00"),
        "00000": xlwt.easyxf(num_format_str="00000"),
        "date": xlwt.easyxf(num_format_str="yyyy-m-d"),
    }
    for c, text in enumerate(header):
        sheet.write(0, c, text)
    for r, row in enumerate(rows, start=1):
        for c, cell in enumerate(row):
            if cell is None:
                continue
            if isinstance(cell, tuple):  # (value, format)
                value, fmt = cell
                sheet.write(r, c, value, styles[fmt])
            elif isinstance(cell, datetime.date):
                sheet.write(r, c, cell, styles["date"])
            else:
                sheet.write(r, c, cell)
    book.save(os.path.join(OUT, name))


# Books, on the second sheet, which is the active one: a barcode typed as a
# number, a price shown with two decimals, a date for an owner, a quantity
# as a number and as "3本", a text barcode of digits; row 5 has no barcode,
# so row 6 is never read.
xlwt_file("xlwt-books.xls", BOOK_HEADER, [
    [9787111234567, "语文", (12.5, "0.00"), "图书室", 2],
    ["000123", "《数学》", "15", datetime.date(2015, 6, 14), "3本"],
    ["ISBN-X", "英语", None, None, None],
    [None, "不读", None, None, None],
    ["12345", "五位", None, None, None],
], notes_first=True)

# Readers: a card typed as a number, a card of digits as text, a phone
# number as a number, a date for an address, an empty name; row 5 ends it.
xlwt_file("xlwt-readers.xls", READER_HEADER, [
    [10001, "李四", "男", 13800138000, "东街1号"],
    ["00123", None, "女", "010-1234", datetime.date(2015, 6, 14)],
    ["A1B2C", "王五", None, None, None],
    [None, "不读", None, None, None],
    ["123", "三位", None, None, None],
])

# "#REF!" has five characters: it must not pass for a card.
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Sheet1")
for c, text in enumerate(READER_HEADER):
    sheet.write(0, c, text)
sheet.write(1, 0, "B0001")
sheet.write(1, 1, "赵六")
sheet.row(2).set_cell_error(0, "#REF!")
sheet.write(2, 1, "钱七")
book.save(os.path.join(OUT, "xlwt-reader-errors.xls"))


def fods(name, rows):
    """rows: lists of cells, each None or a dict of ODF attributes (and 'text')."""
    out = []
    for row in rows:
        cells = []
        for cell in row:
            if cell is None:
                cells.append("<table:table-cell/>")
                continue
            attrs = " ".join(f"{k}={quoteattr(v)}" for k, v in cell.items() if k != "text")
            text = cell.get("text")
            body = f"<text:p>{escape(text)}</text:p>" if text is not None else ""
            cells.append(f"<table:table-cell {attrs}>{body}</table:table-cell>")
        out.append("<table:table-row>" + "".join(cells) + "</table:table-row>")
    doc = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1"/></number:number-style>
  <number:number-style style:name="N5"><number:number number:decimal-places="0" number:min-integer-digits="5"/></number:number-style>
  <number:date-style style:name="D1"><number:year number:style="long"/><number:text>-</number:text><number:month/><number:text>-</number:text><number:day/></number:date-style>
  <style:style style:name="two" style:family="table-cell" style:data-style-name="N2"/>
  <style:style style:name="five" style:family="table-cell" style:data-style-name="N5"/>
  <style:style style:name="date" style:family="table-cell" style:data-style-name="D1"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="Sheet1">
{chr(10).join(out)}
 </table:table></office:spreadsheet></office:body>
</office:document>
"""
    with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
        f.write(doc)


def text(s):
    return {"office:value-type": "string", "text": s}


def number(v, style=None, formula=None):
    cell = {"office:value-type": "float", "office:value": repr(v)}
    if style:
        cell["table:style-name"] = style
    if formula:
        cell["table:formula"] = formula
    return cell


def formula_text(formula, value):
    # The value as the cell's paragraph only: LibreOffice exports a string
    # formula given an office:string-value as the number 0.
    return {"table:formula": formula, "office:value-type": "string", "text": value}


def date(iso):
    return {"office:value-type": "date", "office:date-value": iso, "table:style-name": "date", "text": iso}


# Books: formulas give a barcode, a title and a quantity; a price shown with
# two decimals, a date as an owner; a formula giving the empty text in A
# ends the data.
fods("lo-books.fods", [
    [text(h) for h in BOOK_HEADER],
    [number(9787111000001, formula="of:=9787111000000+1"), formula_text('of:="语"&"文"', "语文"),
     number(12.5, "two"), date("2015-06-14"), number(2, formula="of:=1+1")],
    [text("ISBN-2"), text("读《论语》札记"), number(7, "five"), text("图书室"), text("2本")],
    [formula_text('of:=""', ""), text("不读")],
    [text("12345"), text("五位")],
])

# Readers: a card from a formula, a name from a formula, a card of digits
# shown as 00123 (read as 123: three characters would be refused, so it
# stands in the phone column), a date as an address.
fods("lo-readers.fods", [
    [text(h) for h in READER_HEADER],
    [number(10002, formula="of:=10000+2"), formula_text('of:="张"&"三"', "张三"), text("男"),
     number(123, "five"), date("2015-06-14")],
    [text("00123"), text("李四"), None, number(13800138000), None],
    [formula_text('of:=""', ""), text("不读")],
    [text("123"), text("三位")],
])
