#include "queries/query_export.h"

using namespace Qt::StringLiterals;

namespace queries {

namespace sql {

const QString bookExportSelect = u"SELECT 图书目录.条形码, 图书目录.书名, 图书目录.金额, 图书目录.出借时间, "_s
                                 u"用户数据.阅览证, 用户数据.姓名, 用户数据.性别, 用户数据.联系电话, 用户数据.地址 "_s;

const QString loanExportSelect =
    u"SELECT 用户数据.阅览证, 用户数据.姓名, 用户数据.性别, 用户数据.联系电话, 用户数据.地址, "_s
    u"图书目录.书名, 图书目录.金额, 借阅记录.出借时间, 借阅记录.入库时间 "_s;

}  // namespace sql

namespace {

const QString kDateFormat = u"yyyy-m-d"_s;

// The four book status lists: fields 0 to 8 in columns A to I, every cell
// centred; a copy in stock reads 在库 in place of its lend date.
void bookLayout(workbooks::ExportDescription& d, const QString& 查询方式)
{
    d.title = 查询方式 + u"查询记录"_s;
    d.headerRow = 3;
    d.firstDataRow = 4;
    d.headers = {u"条形码"_s, u"书名"_s, u"金额"_s,     u"出借时间"_s, u"阅览证"_s,
                 u"姓名"_s,   u"性别"_s, u"联系电话"_s, u"地址"_s};
    for (int field = 0; field < 9; ++field) {
        d.columns.push_back({field, {}, {}, true});
    }
    d.columns[3].numberFormat = kDateFormat;
    d.columns[3].whenEmpty = u"在库"_s;
    d.widths = {{1, 17}, {2, 20}, {3, 8}, {4, 12}, {5, 7}, {6, 7}, {7, 6}, {8, 13}, {9, 21}};
    d.endMessage = u"      导出结束！"_s;
}

// The two loan searches: title rows above the header, fields 5 to 8 in
// columns A to D, every cell centred, both dates as dates.
void loanLayout(workbooks::ExportDescription& d, const PageInputs& in)
{
    // A2 is written as empty text and keeps its alignment.
    d.lines.push_back({2, {}, -1, {}, false});
    if (in.查询方式 == k个人查询) {
        // The reader of the first loan in list order describes the export.
        d.title = u"个人导出记录"_s;
        d.lines.push_back({3, u"阅览证("_s, 0, u")"_s, true});
        d.lines.push_back({4, u"姓名("_s, 1, u")"_s, true});
        d.lines.push_back({5, u"性别("_s, 2, u")"_s, true});
        d.lines.push_back({6, u"联系电话("_s, 3, u")"_s, true});
        d.lines.push_back({7, u"地址("_s, 4, u")"_s, true});
        d.headerRow = 9;
    } else {
        d.title = u"按日期借阅记录导出"_s;
        d.lines.push_back({3, u"起始日期("_s + data::shownDate(in.start) + u")"_s, -1, {}, true});
        d.lines.push_back({4, u"终止日期("_s + data::shownDate(in.end) + u")"_s, -1, {}, true});
        d.headerRow = 6;
    }
    d.firstDataRow = d.headerRow + 1;
    d.headers = {u"书名"_s, u"金额"_s, u"出借时间"_s, u"入库时间"_s};
    d.columns = {{5, {}, {}, true}, {6, {}, {}, true}, {7, kDateFormat, {}, true}, {8, kDateFormat, {}, true}};
    d.widths = {{1, 25}, {2, 8}, {3, 15}, {4, 15}};
    d.endMessage = u"     导出结束！"_s;
}

}  // namespace

QueryExport queryExport(const PageInputs& in)
{
    if (in.查询方式 == k按日期查询 && !in.datesPicked) {
        return {std::nullopt, kDatesNotPicked};
    }
    const auto query = pageQuery(in, sql::bookExportSelect, sql::loanExportSelect, routeForWholeList(in));
    if (!query) {
        return {};
    }
    workbooks::ExportDescription d;
    d.sql = query->sql;
    d.values = query->values;
    if (isLoanQuery(in.查询方式)) {
        loanLayout(d, in);
    } else {
        bookLayout(d, in.查询方式);
    }
    return {std::move(d), {}};
}

}  // namespace queries
