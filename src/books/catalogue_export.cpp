#include "books/catalogue_export.h"

using namespace Qt::StringLiterals;

namespace books {

workbooks::ExportDescription catalogueExport()
{
    workbooks::ExportDescription d;
    // Fields: 0 序号, 1 条形码, 2 书名, 3 金额, 4 所有者, 5 录入日期. Equal
    // titles follow the order of entry, so that a run is the same every time.
    d.sql = u"SELECT 图书目录.序号, 图书目录.条形码, 图书目录.书名, 图书目录.金额, 图书目录.所有者,图书目录.录入日期 "_s
            u"FROM 图书目录 "_s
            u"ORDER BY 图书目录.书名 asc, 图书目录.ID"_s;
    d.title = u"图书室所有书籍名册"_s;
    d.headerRow = 3;
    d.firstDataRow = 4;
    d.headers = {u"条形码"_s, u"书名"_s, u"金额"_s, u"所有者"_s, u"数量"_s};
    // The price is text as entered: it stays text in the sheet.
    d.columns = {{1, {}, {}, false},
                 {2, {}, {}, false},
                 {3, {}, {}, false},
                 {4, {}, {}, false},
                 {workbooks::kRunCount, u"@"_s, {}, false}};
    d.runField = 1;
    // Column E keeps whatever width the workbook gives it.
    d.widths = {{1, 17}, {2, 20}, {3, 8}, {4, 12}};
    d.endMessage = u"      导出结束！"_s;
    return d;
}

}  // namespace books
