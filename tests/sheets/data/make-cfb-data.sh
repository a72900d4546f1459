#!/usr/bin/env bash
# Regenerates the compound-file fixtures of test_cfb from outside writers, so
# that the unit tests read files our own writer did not make:
#   cfb-gsf-v4.cfb  libgsf's writer, version 4 (4096-byte sectors)
#   cfb-gsf-v3.cfb  libgsf's writer, version 3 (512-byte sectors)
#   cfb-xlwt.xls    a small workbook from python3-xlwt
#   cfb-libreoffice.xls, cfb-ssconvert.xls   the same small table saved by
#                   LibreOffice and by Gnumeric's ssconvert
# Stream contents follow the pattern of peers/cfb_gsf_write.py, which
# test_cfb recomputes. Needs gir1.2-gsf-1, python3-xlwt, libreoffice-calc-nogui and gnumeric.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
write="$here/../peers/cfb_gsf_write.py"
entries=(Small:100 Edge:4095 Big:10000 Empty:0 Sub/Inner:10 Sub/Deeper/Leaf:5000 Store/)

/usr/bin/python3 "$write" "$here/cfb-gsf-v4.cfb" 4096 "${entries[@]}"
/usr/bin/python3 "$write" "$here/cfb-gsf-v3.cfb" 512 "${entries[@]}"

/usr/bin/python3 - "$here/cfb-xlwt.xls" <<'PY'
import sys
import xlwt
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("书目")
for r in range(40):
    ws.write(r, 0, "条目%d" % r)
    ws.write(r, 1, r * 1.5)
wb.add_sheet("Sheet2").write(0, 0, "x")
wb.save(sys.argv[1])
PY

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
printf '书名,价格,日期\n红楼梦,12.5,2024-03-01\n三国演义,30,2023-12-31\n' > "$tmp/table.csv"
HOME="$tmp" soffice --headless --infilter='CSV:44,34,76,1' --convert-to 'xls:MS Excel 97' --outdir "$tmp" "$tmp/table.csv" >/dev/null 2>&1
mv "$tmp/table.xls" "$here/cfb-libreoffice.xls"
ssconvert --export-type=Gnumeric_Excel:excel_biff8 "$tmp/table.csv" "$here/cfb-ssconvert.xls" >/dev/null 2>&1
