#include "workbooks/export_fill.h"

#include <QDate>

#include "sheets/numbers.h"

using namespace Qt::StringLiterals;
using sheets::ColumnWidth;
using sheets::generalNumberText;
using sheets::HAlign;
using sheets::Sheet;
using sheets::Status;

namespace workbooks {

namespace {

// A date written into a column whose layout gives it no format would show
// as a bare serial number.
const QString kDateFormat = u"yyyy-m-d"_s;
const QString kTextFormat = u"@"_s;

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// The text a value holds, read in place: an export compares or writes
// hundreds of thousands of them.
const QString& textOf(const QVariant& v)
{
    Q_ASSERT(v.typeId() == QMetaType::QString);
    return *static_cast<const QString*>(v.constData());
}

// The value at `field`, or Null for a record that is too short.
const QVariant& fieldOf(const ExportRecord& record, int field)
{
    static const QVariant null;
    return field >= 0 && field < record.size() ? record.at(field) : null;
}

bool isNullOrEmpty(const QVariant& v)
{
    return isNull(v) || (v.typeId() == QMetaType::QString && textOf(v).isEmpty());
}

bool isWholeNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

// A value as the text that goes into a title line.
QString lineText(const QVariant& v)
{
    if (isNull(v))
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(u"yyyy-M-d"_s);
    if (v.typeId() == QMetaType::Double)
        return generalNumberText(v.toDouble());
    return v.toString();
}

// Two values of the run field belong to one run: same kind, same value,
// letter case included. Null belongs to no run.
bool sameRun(const QVariant& a, const QVariant& b)
{
    if (isNull(a) || isNull(b))
        return false;
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return textOf(a) == textOf(b);  // QString equality is exact
    return a.typeId() == b.typeId() && a == b;
}

class Filler {
public:
    Filler(Sheet sheet, const ExportDescription& d) : s_(sheet), d_(d) { }

    // Keeps the first error of a chain of calls.
    void check(const Status& st)
    {
        if (!st && !error_)
            error_ = st.error().message;
    }
    bool failed() const { return error_.has_value(); }
    QString error() const { return *error_; }

    void head(const ExportRecord& first)
    {
        // Every value goes, wherever an earlier export or the file put it;
        // what formats the cells carry stays.
        check(s_.clearContents(1, 1, sheets::kMaxRows, sheets::kMaxColumns));
        check(s_.setText(1, 1, d_.title));
        check(s_.setHorizontalAlignment(1, 1, HAlign::Left));
        for (const TitleLine& line : d_.lines) {
            QString text = line.before;
            if (line.field >= 0)
                text += lineText(fieldOf(first, line.field));
            check(s_.setText(line.row, 1, text + line.after));
            if (line.alignLeft)
                check(s_.setHorizontalAlignment(line.row, 1, HAlign::Left));
        }
        for (int c = 0; c < d_.headers.size(); ++c)
            check(s_.setText(d_.headerRow, c + 1, d_.headers[c]));
        for (int c = 0; c < d_.headers.size(); ++c)
            check(s_.setHorizontalAlignment(d_.headerRow, c + 1, HAlign::Centre));
    }

    void row(int r, const ExportRecord& record, qint64 runLength)
    {
        for (size_t i = 0; i < d_.columns.size(); ++i) {
            const ExportColumn& col = d_.columns[i];
            if (col.field == kRunCount)
                cell(r, int(i) + 1, col, QVariant(runLength));
            else
                cell(r, int(i) + 1, col, fieldOf(record, col.field));
        }
    }

    void widths()
    {
        for (const ColumnWidth& w : d_.widths)
            check(s_.setColumnWidth(w.column, w.characters));
    }

private:
    void cell(int r, int c, const ExportColumn& col, const QVariant& v)
    {
        if (!col.whenEmpty.isEmpty() && isNullOrEmpty(v)) {
            check(s_.setText(r, c, col.whenEmpty));
        } else {
            if (!col.numberFormat.isEmpty())
                check(s_.setNumberFormat(r, c, col.numberFormat));
            value(r, c, col, v);
        }
        if (col.centred)
            check(s_.setHorizontalAlignment(r, c, HAlign::Centre));
    }

    void value(int r, int c, const ExportColumn& col, const QVariant& v)
    {
        if (isNull(v))
            return;  // the sheet was cleared: the cell is empty already
        const bool asText = col.numberFormat == kTextFormat;
        switch (v.typeId()) {
        case QMetaType::QString:
            if (!textOf(v).isEmpty())
                check(s_.setText(r, c, textOf(v)));
            return;
        case QMetaType::QDate:
            if (col.numberFormat.isEmpty())
                check(s_.setNumberFormat(r, c, kDateFormat));
            check(s_.setDate(r, c, v.toDate()));
            return;
        case QMetaType::Double:
            if (asText)
                check(s_.setText(r, c, generalNumberText(v.toDouble())));
            else
                check(s_.setNumber(r, c, v.toDouble()));
            return;
        default:
            if (isWholeNumber(v) && !asText)
                check(s_.setNumber(r, c, double(v.toLongLong())));
            else
                check(s_.setText(r, c, v.toString()));
            return;
        }
    }

    Sheet s_;
    const ExportDescription& d_;
    std::optional<QString> error_;
};

QString tooManyRows(qint64 rows, qint64 limit)
{
    return u"查询结果有%1行，超过了一张Excel工作表最多能放下的%2行，无法导出。请缩小查询范围后再导出！"_s.arg(rows).arg(
        limit);
}

}  // namespace

qint64 rowLimit(const ExportDescription& description)
{
    return sheets::kMaxRows - (description.firstDataRow - 1);
}

FillResult fillSheet(Sheet sheet, const ExportDescription& d, const RecordSource& records)
{
    ExportRecord current;
    if (!records(current))
        return {FillResult::Empty, 0, {}};

    Filler fill(sheet, d);
    fill.head(current);
    if (fill.failed())
        return {FillResult::Failed, 0, fill.error()};

    const qint64 limit = rowLimit(d);
    qint64 rows = 0;
    ExportRecord next;
    bool more = true;
    while (more) {
        // The run: the records after the current one whose run field equals
        // its own. The row shows the run's first record.
        qint64 runLength = 1;
        more = records(next);
        if (d.runField >= 0) {
            while (more && sameRun(fieldOf(next, d.runField), fieldOf(current, d.runField))) {
                ++runLength;
                more = records(next);
            }
        }
        ++rows;
        // Past the limit nothing is written any more; the rest is only
        // counted, so that the message can say how many rows it would take.
        if (rows <= limit) {
            fill.row(d.firstDataRow + int(rows - 1), current, runLength);
            if (fill.failed())
                return {FillResult::Failed, rows, fill.error()};
        }
        std::swap(current, next);
    }
    if (rows > limit)
        return {FillResult::TooManyRows, rows, tooManyRows(rows, limit)};
    fill.widths();
    if (fill.failed())
        return {FillResult::Failed, rows, fill.error()};
    return {FillResult::Filled, rows, {}};
}

}  // namespace workbooks
