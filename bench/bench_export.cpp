// The exports: filling and saving the export workbook, beside the codec
// writing the same cells on its own and the engine stepping the same query.
//
//   cmake --build build --target bench_export
//   QT_QPA_PLATFORM=offscreen build/bench/bench_export [runs] [prepared]
//   ("prepared": without the library)
//
// First from prepared records, without a database: about 60,000 rows of the
// date-search loan layout and 50,000 rows of the catalogue layout (100,000
// copies, two to a barcode). Then on the benchmark library, from the query
// to the saved file: a date search of about 60,000 loans and the whole
// catalogue, once without the window and once as the buttons of the real
// window run them, from the click to the saved file (no pause, and a desktop
// that starts no spreadsheet program to show the workbook).
//
// Each line: ours = records (or click) to saved file; codec = the same cells
// written straight through the workbook's calls into the same file and
// saved; engine = the query stepped to its end (0 for prepared records); the
// ratio is ours / (codec + engine).
//
// The program never gathers the engine's statistics (ANALYZE), so the
// library's lines run on a copy without them, as a library's own file is;
// QINGHE_BENCH_KEEP_STATS=1 keeps those of the seeding tool.
// QINGHE_BENCH_PLANS=1 also prints the engine's plan of each statement.
#include "books/book_page.h"
#include "books/catalogue_export.h"
#include "data/database.h"
#include "data/row_reader.h"
#include "form1.h"
#include "queries/query_export.h"
#include "queries/query_page.h"
#include "seed.h"
#include "timing.h"
#include "workbooks/export_file.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int runs = 7;

const QStringList kNames = {u"王伟"_s, u"李娜"_s, u"张敏"_s, u"刘洋"_s, u"陈静"_s, u"杨欣怡"_s, u"黄浩然"_s};
const QStringList kWords = {u"春天"_s, u"数学"_s, u"故事"_s, u"科学"_s, u"童话"_s, u"历史"_s, u"星空"_s, u"海洋"_s};

// Loans in the order of the loan lists: open ones first, then by return day.
QList<workbooks::ExportRecord> loanRecords(int count)
{
    QList<workbooks::ExportRecord> out;
    out.reserve(count);
    const QDate first(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        const bool open = i < count / 20;
        const QDate lent = first.addDays((i * 7) % 120);
        out << workbooks::ExportRecord {u"%1"_s.arg(10000 + i % 20000, 5, 10, QLatin1Char('0')),
                                        kNames[i % kNames.size()],
                                        i % 2 ? u"男"_s : u"女"_s,
                                        u"0571%1"_s.arg(8800000 + i % 20000),
                                        u"杭州市西湖区文三路%1号"_s.arg(i % 300),
                                        u"《%1%2第%3册》"_s.arg(kWords[i % 8], kWords[(i / 8) % 8]).arg(i % 97 + 1),
                                        u"%1.%2"_s.arg(10 + i % 90).arg(i % 10),
                                        lent,
                                        open ? QVariant() : QVariant(lent.addDays(14))};
    }
    return out;
}

// The catalogue in title order: two copies to a barcode, with one title.
QList<workbooks::ExportRecord> catalogueRecords(int copies)
{
    QList<workbooks::ExportRecord> out;
    out.reserve(copies);
    for (int i = 0; i < copies; ++i) {
        const int book = i / 2;
        out << workbooks::ExportRecord {
            qint64(i + 1),
            u"978%1"_s.arg(7000000000LL + book * 7919LL, 10, 10, QLatin1Char('0')),
            u"《%1%2第%3册》"_s.arg(kWords[book / 800 % 8], kWords[book / 100 % 8]).arg(book % 100),
            u"%1.%2"_s.arg(10 + book % 90).arg(book % 10),
            u"图书室"_s,
            QDate(2021, 1, 1).addDays(book % 1500)};
    }
    return out;
}

workbooks::RecordSource source(const QList<workbooks::ExportRecord>& records)
{
    auto at = std::make_shared<qsizetype>(0);
    return [&records, at](workbooks::ExportRecord& r) {
        if (*at >= records.size())
            return false;
        r = records[(*at)++];
        return true;
    };
}

struct WrittenCell {
    int row, column;
    sheets::Cell cell;
};

// The cells an export left in the workbook, with their formats.
std::vector<WrittenCell> cellsOf(const QString& file)
{
    std::vector<WrittenCell> out;
    auto book = sheets::Workbook::openFile(file);
    if (!book)
        qFatal("%s", qPrintable(book.error().message));
    book.value().activeSheet().forEachCell([&](int row, int column, const sheets::Cell& c) {
        out.push_back({row, column, c});
    });
    return out;
}

// The codec on its own: the same cells, formats and widths written with the
// workbook's own calls into the same file, and saved.
void writeStraight(const QString& file, const std::vector<WrittenCell>& cells, const workbooks::ExportDescription& d)
{
    auto book = sheets::Workbook::openFile(file);
    if (!book)
        qFatal("%s", qPrintable(book.error().message));
    sheets::Sheet s = book.value().activeSheet();
    (void)s.clearContents(1, 1, 65536, 256);
    for (const WrittenCell& w : cells) {
        if (w.cell.numberFormat != u"General"_s)
            (void)s.setNumberFormat(w.row, w.column, w.cell.numberFormat);
        if (w.cell.alignment != sheets::HAlign::General)
            (void)s.setHorizontalAlignment(w.row, w.column, w.cell.alignment);
        if (w.cell.type == sheets::CellType::Text)
            (void)s.setText(w.row, w.column, w.cell.string);
        else
            (void)s.setNumber(w.row, w.column, w.cell.number);
    }
    for (const sheets::ColumnWidth& width : d.widths)
        (void)s.setColumnWidth(width.column, width.characters);
    if (!book.value().save(file))
        qFatal("cannot save %s", qPrintable(file));
}

void line(const char* name, qint64 rows, double ours, double codec, double engine)
{
    printf("%-34s %6lld rows  ours %7.1f ms  codec %7.1f ms  engine %7.1f ms  ratio %5.2f\n", name, rows, ours, codec,
           engine, ours / (codec + engine));
    fflush(stdout);
}

// Records to saved file, beside the codec writing the same cells; `engine`
// is the time of producing the records (0 when prepared).
void measure(const char* name, const workbooks::ExportDescription& d, double engine,
             const std::function<workbooks::RecordSource()>& records)
{
    QTemporaryDir folder;
    workbooks::ExportOutcome out;
    auto ours = [&] { out = workbooks::runExport(d, records(), folder.path()); };
    ours();  // the workbook now holds an export, as it does after the first click
    if (out.kind == workbooks::ExportOutcome::Refused) {
        const double ms = bench::medianMs(ours, runs);
        printf("%-34s refused after %.1f ms: %s\n", name, ms, qPrintable(out.message));
        return;
    }
    if (out.kind != workbooks::ExportOutcome::Written)
        qFatal("%s", qPrintable(out.message));
    const double oursMs = bench::medianMs(ours, runs);
    const std::vector<WrittenCell> cells = cellsOf(out.path);
    const double codecMs = bench::medianMs([&] { writeStraight(out.path, cells, d); }, runs);
    line(name, out.rows, oursMs, codecMs, engine);
}

// The date range from `start` that holds about `loans` loans.
queries::PageInputs dateSearchOf(data::Connection& db, QDate start, int loans)
{
    queries::PageInputs in;
    in.查询方式 = queries::k按日期查询;
    in.datesPicked = true;
    in.start = start;
    in.end = data::parseStoredDate(
        db.scalar(u"SELECT 出借时间 FROM 借阅记录 WHERE 出借时间 >= ? ORDER BY 出借时间 LIMIT 1 OFFSET ?"_s,
                  {start, loans - 1})
            .toString());
    return in;
}

// The engine's plan of the statement, with QINGHE_BENCH_PLANS=1.
void printPlan(data::Connection& db, const workbooks::ExportDescription& d)
{
    if (qEnvironmentVariableIsEmpty("QINGHE_BENCH_PLANS"))
        return;
    data::Statement plan = db.prepare(u"EXPLAIN QUERY PLAN "_s + d.sql);
    plan.bindAll(d.values);
    while (plan.step())
        printf("    plan: %s\n", qPrintable(plan.text(3)));
}

void fromDatabase(data::Connection& db, const char* name, const workbooks::ExportDescription& d)
{
    std::unique_ptr<data::Statement> statement;
    std::unique_ptr<data::RowReader> reader;
    auto records = [&]() -> workbooks::RecordSource {
        reader.reset();
        statement = std::make_unique<data::Statement>(db.prepare(d.sql));
        statement->bindAll(d.values);
        reader = std::make_unique<data::RowReader>(*statement);
        return [&](workbooks::ExportRecord& r) { return reader->next(r); };
    };
    printPlan(db, d);
    measure(name, d, bench::engineMs(db, d.sql, d.values), records);
}

// The desktop of the window's lines: records the messages without echoing
// the end message of every run.
class ExportDesktop : public bench::QuietDesktop {
public:
    QStringList texts;
    void message(QWidget*, const QString& text) override { texts << text; }
};

// One export button from the click to the saved file, beside the engine
// stepping the same query and the codec writing the same cells.
void measureClick(const char* name, data::Connection& db, ExportDesktop& desktop, const QString& folder,
                  const workbooks::ExportDescription& d, const std::function<void()>& click)
{
    desktop.texts.clear();
    click();  // the workbook now holds this export, as it does after the first click
    if (desktop.texts != QStringList {d.endMessage}) {
        printf("%-34s did not export: %s\n", name, qPrintable(desktop.texts.join(u" / "_s)));
        return;
    }
    const double oursMs = bench::medianMs(click, runs);
    const QString path = workbooks::exportWorkbookPath(folder);
    const std::vector<WrittenCell> cells = cellsOf(path);
    int lastRow = 0;
    for (const WrittenCell& w : cells)
        lastRow = std::max(lastRow, w.row);
    const double codecMs = bench::medianMs([&] { writeStraight(path, cells, d); }, runs);
    line(name, lastRow - d.firstDataRow + 1, oursMs, codecMs, bench::engineMs(db, d.sql, d.values));
}

void onTheWindow(data::Library& library, const queries::PageInputs& dates)
{
    ExportDesktop desktop;
    Form1 form(*library.db, desktop, library.dataDir, 0);
    form.show();

    form.tushuluru_Click();
    measureClick("window: catalogue (Command14)", *library.db, desktop, library.dataDir, books::catalogueExport(),
                 [&] { form.bookPage().Command14_Click(); });

    form.jieyueqingkuang_Click();
    queries::QueryPage& page = form.queryPage();
    page.Calendar1_Click(dates.start);
    page.Calendar2_Click(dates.end);
    page.Command17_Click();
    measureClick("window: loans by date (Command10)", *library.db, desktop, library.dataDir,
                 *queries::queryExport(page.inputs()).description, [&] { page.Command10_Click(); });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 1)
        runs = std::max(1, atoi(argv[1]));

    queries::PageInputs dates;
    dates.查询方式 = queries::k按日期查询;
    dates.datesPicked = true;
    dates.start = QDate(2024, 1, 1);
    dates.end = QDate(2024, 4, 30);
    const workbooks::ExportDescription loans = *queries::queryExport(dates).description;
    const workbooks::ExportDescription catalogue = books::catalogueExport();

    const QList<workbooks::ExportRecord> loanRows = loanRecords(60000);
    const QList<workbooks::ExportRecord> copies = catalogueRecords(100000);
    measure("prepared: loans by date", loans, 0, [&] { return source(loanRows); });
    measure("prepared: catalogue (runs of 2)", catalogue, 0, [&] { return source(copies); });

    if (argc > 2 && qstrcmp(argv[2], "prepared") == 0)
        return 0;
    data::Library library = bench::openBenchLibraryAsKept();
    data::Connection& db = *library.db;
    const queries::PageInputs loanDates = dateSearchOf(db, QDate(2024, 1, 1), 60000);
    fromDatabase(db, "library: loans by date", *queries::queryExport(loanDates).description);
    fromDatabase(db, "library: catalogue", catalogue);
    onTheWindow(library, loanDates);
    return 0;
}
