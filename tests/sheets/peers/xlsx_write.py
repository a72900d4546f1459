#!/usr/bin/python3
"""Writes the .xlsx workbook of the peer tests with python3-openpyxl or
python3-xlsxwriter: two sheets, the second active; Chinese text, a rich text
cell (xlsxwriter only: openpyxl writes it plain), numbers with plain and
custom formats, dates, a date and time, a time of day, booleans, an error, a
formula with its last result (xlsxwriter only: openpyxl writes none), an
empty row and empty columns between the values.

usage: xlsx_write.py openpyxl|xlsxwriter|xlsxwriter-inline|bare OUT [--1904]

xlsxwriter-inline writes in xlsxwriter's constant-memory mode, which stores
every text as an inline string. bare writes, with zipfile, a workbook of the
least parts a reader needs, without a styles part, as some export tools do:
one sheet 名单 with 阅览证 in A1 and the number 42169 in B1.
"""
import datetime
import sys

writer, out = sys.argv[1], sys.argv[2]
mac = "--1904" in sys.argv[3:]

CJK_DATE = 'yyyy"年"m"月"d"日"'
HEAD = ["条形码", "书名", "价格", "入库日期", "借出", "时间"]


def rows():
    """(row, column, value, format) from 0, in row order; a value that is a
    list is rich text; a str starting with '=' a formula (value, cached)."""
    yield from ((0, c, h, None) for c, h in enumerate(HEAD))
    yield 1, 0, 9787111234567, None
    yield 1, 1, ["红", "楼", "梦"], None
    yield 1, 2, 28.5, "0.00"
    yield 1, 3, datetime.datetime(2015, 6, 14), CJK_DATE
    yield 1, 4, True, None
    yield 1, 5, datetime.datetime(2015, 6, 14, 9, 30), "yyyy-m-d h:mm:ss"
    yield 1, 8, "最后一列", None
    # row 3 (index 2) is empty
    yield 3, 0, "00101", None
    yield 3, 1, "三国演义", None
    yield 3, 2, 1234567.891, "#,##0.00"
    yield 3, 3, datetime.datetime(1900, 3, 1), "yyyy-m-d"
    yield 3, 4, False, None
    yield 3, 5, datetime.time(9, 0), "h:mm"
    yield 4, 0, ("=C2*2", 57), None
    yield 4, 1, ("=1/0", "#DIV/0!"), None
    yield 4, 2, -0.1, None
    yield 4, 3, 0.000012345, None


def second():
    yield 0, 0, "阅览证", None
    yield 1, 0, "a\tb", None
    yield 19, 9, 42, None


def with_openpyxl():
    import openpyxl
    from openpyxl.utils.datetime import CALENDAR_MAC_1904
    wb = openpyxl.Workbook()
    if mac:
        wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "书目"
    ws2 = wb.create_sheet("读者")
    for sheet, cells in ((ws, rows()), (ws2, second())):
        for r, c, v, fmt in cells:
            cell = sheet.cell(row=r + 1, column=c + 1)
            if isinstance(v, list):
                v = "".join(v)
            elif isinstance(v, tuple):
                v = v[0] if v[0] != "=1/0" else "#DIV/0!"  # no cached results: the error as a value
            cell.value = v
            if fmt:
                cell.number_format = fmt
    wb.active = 1
    wb.save(out)


def with_xlsxwriter(inline):
    import xlsxwriter
    wb = xlsxwriter.Workbook(out, {"date_1904": mac, "constant_memory": inline})
    bold = wb.add_format({"bold": True})
    formats = {}
    ws = wb.add_worksheet("书目")
    ws2 = wb.add_worksheet("读者")
    for sheet, cells in ((ws, rows()), (ws2, second())):
        for r, c, v, fmt in cells:
            f = None
            if fmt:
                f = formats.setdefault(fmt, wb.add_format({"num_format": fmt}))
            if isinstance(v, list):
                sheet.write_rich_string(r, c, v[0], bold, v[1], v[2])
            elif isinstance(v, tuple):
                sheet.write_formula(r, c, v[0], f, v[1])
            elif isinstance(v, datetime.time):
                sheet.write_datetime(r, c, v, f)
            elif isinstance(v, datetime.datetime):
                sheet.write_datetime(r, c, v, f)
            elif isinstance(v, bool):
                sheet.write_boolean(r, c, v, f)
            elif isinstance(v, str):
                sheet.write_string(r, c, v, f)
            else:
                sheet.write_number(r, c, v, f)
    ws2.activate()
    wb.close()


def bare():
    import zipfile
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    package = "http://schemas.openxmlformats.org/package/2006/relationships"
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="%s"><Relationship Id="rId1" '
                   'Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % (package, rels))
        z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="%s" xmlns:r="%s"><sheets>'
                   '<sheet name="名单" sheetId="1" r:id="rId1"/></sheets></workbook>' % (main, rels))
        z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="%s"><Relationship '
                   'Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % (package, rels))
        z.writestr("xl/worksheets/sheet1.xml", '<?xml version="1.0"?><worksheet xmlns="%s"><sheetData><row r="1">'
                   '<c r="A1" t="inlineStr"><is><t>阅览证</t></is></c><c r="B1"><v>42169</v></c></row>'
                   '</sheetData></worksheet>' % main)


if writer == "bare":
    bare()
elif writer == "openpyxl":
    with_openpyxl()
elif writer == "xlsxwriter":
    with_xlsxwriter(False)
elif writer == "xlsxwriter-inline":
    with_xlsxwriter(True)
else:
    sys.exit("unknown writer " + writer)
