#include "readers/reader_export.h"

using namespace Qt::StringLiterals;

namespace readers {

workbooks::ExportDescription readerExport()
{
    workbooks::ExportDescription d;
    // Fields: 0 序号, 1 阅览证, 2 姓名, 3 性别, 4 联系电话, 5 地址.
    d.sql = u"SELECT 序号, 阅览证, 姓名, 性别, 联系电话, 地址 FROM 用户数据 ORDER BY 序号, ID"_s;
    d.title = u"借阅人员数据导出"_s;
    d.headerRow = 3;
    d.firstDataRow = 4;
    // The address column is headed 住址.
    d.headers = {u"序号"_s, u"阅览证"_s, u"姓名"_s, u"性别"_s, u"联系电话"_s, u"住址"_s};
    // A telephone number goes into a text cell, so that its leading zero stays.
    d.columns = {{0, {}, {}, false}, {1, {}, {}, false},     {2, {}, {}, false},
                 {3, {}, {}, false}, {4, u"@"_s, {}, false}, {5, {}, {}, false}};
    d.widths = {{1, 7}, {2, 12}, {3, 9}, {4, 8}, {5, 14}, {6, 28}};
    d.endMessage = u"      导出结束！"_s;
    return d;
}

}  // namespace readers
