// The .xls codec's benchmark: writing and reading a workbook of 65,000 rows
// by 9 columns of Chinese text, numbers and dates, the largest export a
// library would make. bench/xls-vs-python.sh runs it beside python3-xlwt and
// python3-xlrd on the same data (bench/xls_bench.py builds the same rows)
// and measures peak memory with /usr/bin/time.
//
//   xls_bench write FILE      builds the workbook and saves it
//   xls_bench read FILE       opens a workbook and reads every cell's value
//   xls_bench text FILE       opens a workbook and times every cell's text:
//                             walking the cells, each cell's text() in the
//                             walk, and each cell looked up as an import
//                             does (cell(row, column).text())
//   xls_bench make10 FILE     builds a workbook of 10 sheets of 65,536 rows
//   xls_bench open FILE       opens a workbook and nothing else
//   xls_bench save1 FILE OUT  opens a workbook, changes one cell of its
//                             fifth sheet and saves it as OUT
//   xls_bench readtext FILE   reads a workbook, .xls or .xlsx, and every
//                             cell's text, as an import does
//
// Each prints the seconds it took, as "seconds <n>", and check values.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include "sheets/biff.h"
#include "sheets/records_out.h"
#include "sheets/workbook.h"

using namespace Qt::StringLiterals;
using namespace sheets;

namespace {

constexpr int kRows = 65000;

// The rows, as bench/xls_bench.py makes them: deterministic, with columns B
// and G unique per row and the others drawn from small lists made up front,
// as an export's values come ready from the database.
struct Data {
    QStringList titles, owners, names, addresses;
    Data()
    {
        const QString words = u"语文数学英语物理化学生物历史地理政治音乐美术科学自然故事童话诗歌小说散文字典"_s;
        for (int i = 0; i < 200; ++i)
            titles << u"《"_s + words.mid((i * 7) % 36, 2 + i % 5) + u"第%1册》"_s.arg(i % 12 + 1);
        for (int i = 0; i < 50; ++i)
            owners << u"图书室"_s + QString::number(i + 1) + u"号柜"_s;
        const QStringList surnames = u"王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗"_s.split(u' ');
        const QStringList given = u"伟 芳 娜 敏 静 丽 强 磊 军 洋 勇 艳 杰 娟 涛 明 超 秀英 华 平"_s.split(u' ');
        for (int i = 0; i < 400; ++i)
            names << surnames[i % 20] + given[i / 20];
        for (int i = 0; i < 100; ++i)
            addresses << u"青禾镇%1村%2组"_s.arg(i % 17 + 1).arg(i % 9 + 1);
    }
};

// Decimal digits of n, zero-padded to `width`, after `prefix`.
QString digits(const char16_t* prefix, int prefixLength, int n, int width)
{
    QString s(prefixLength + width, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(s.data());
    std::copy_n(prefix, prefixLength, p);
    for (int i = prefixLength + width - 1; i >= prefixLength; --i, n /= 10)
        p[i] = char16_t(u'0' + n % 10);
    return s;
}

// Fills rows 1 to `rows` of `s` with the benchmark's nine columns.
void fill(Sheet s, const Data& d, int rows)
{
    const QDate base(2015, 1, 1);
    for (int i = 0; i < rows; ++i) {
        const int r = i + 1;
        (void)s.setNumber(r, 1, i + 1);
        (void)s.setText(r, 2, digits(u"978711", 6, i, 7));
        (void)s.setText(r, 3, d.titles[i % 200]);
        (void)s.setNumber(r, 4, 10 + (i % 500) / 10.0);
        (void)s.setText(r, 5, d.owners[i % 50]);
        (void)s.setNumberFormat(r, 6, u"yyyy-m-d"_s);
        (void)s.setDate(r, 6, base.addDays(i % 2000));
        (void)s.setText(r, 7, digits(u"", 0, 10000 + i % 90000, 5));
        (void)s.setText(r, 8, d.names[(i % 20) + 20 * ((i / 20) % 20)]);
        (void)s.setText(r, 9, d.addresses[i % 100]);
    }
}

int write(const QString& file)
{
    const Data d;
    QElapsedTimer t;
    t.start();
    Workbook book = Workbook::createEmpty();
    fill(book.sheet(0), d, kRows);
    const Status st = book.save(file);
    const double seconds = t.nsecsElapsed() / 1e9;
    if (!st) {
        QTextStream(stderr) << st.error().message << '\n';
        return 1;
    }
    QTextStream(stdout) << "seconds " << seconds << '\n';
    return 0;
}

int read(const QString& file)
{
    QElapsedTimer t;
    t.start();
    auto book = Workbook::openFile(file);
    if (!book) {
        QTextStream(stderr) << book.error().message << '\n';
        return 1;
    }
    // Every cell's value, as xlrd's row_values hands them out: the string
    // of a text cell, the number of a numeric one.
    qint64 chars = 0, cells = 0;
    double sum = 0;
    for (int i = 0; i < book.value().sheetCount(); ++i) {
        book.value().sheet(i).forEachCell([&](int, int, const Cell& c) {
            if (c.type == CellType::Text)
                chars += c.string.size();
            else
                sum += c.number;
            ++cells;
        });
    }
    const double seconds = t.nsecsElapsed() / 1e9;
    QTextStream(stdout) << "seconds " << seconds << "\ncells " << cells << "\nchars " << chars << "\nsum " << sum
                        << '\n';
    return 0;
}

// The seconds since `t` started, restarting it.
double lap(QElapsedTimer& t)
{
    const double seconds = t.nsecsElapsed() / 1e9;
    t.restart();
    return seconds;
}

int text(const QString& file)
{
    auto opened = Workbook::openFile(file);
    if (!opened) {
        QTextStream(stderr) << opened.error().message << '\n';
        return 1;
    }
    const Sheet s = opened.value().sheet(0);
    QElapsedTimer t;
    t.start();
    qint64 cells = 0, rawChars = 0;
    s.forEachCell([&](int, int, const Cell& c) {
        rawChars += c.type == CellType::Text ? c.string.size() : qint64(c.number) % 7;
        ++cells;
    });
    const double walk = lap(t);
    qint64 chars = 0;
    s.forEachCell([&](int, int, const Cell& c) { chars += c.text().size(); });
    const double walkText = lap(t);
    const int rows = s.lastRow(), columns = s.lastColumn();
    qint64 lookedRaw = 0;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column)
            lookedRaw += int(s.cell(row, column).type);
    }
    const double lookup = lap(t);
    qint64 looked = 0;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column)
            looked += s.cell(row, column).text().size();
    }
    const double lookupText = lap(t);
    QTextStream(stdout) << "cells " << cells << "\nwalk seconds " << walk << "\nwalk+text seconds " << walkText
                        << "\ncell(row, column) seconds " << lookup << "\ncell(row, column).text() seconds "
                        << lookupText << "\nchars " << chars << ' ' << looked << ' ' << rawChars + lookedRaw << '\n';
    return chars == looked ? 0 : 1;
}

constexpr int kSheets = 10;

// A workbook of kSheets sheets of 65,536 rows: one sheet made through the
// interface, its substream repeated behind globals that name all of them,
// then each sheet given a cell of its own and the whole saved, so that every
// sheet's row index is the writer's own.
int make10(const QString& file)
{
    const Data d;
    Workbook one = Workbook::createEmpty();
    fill(one.sheet(0), d, 65536);
    auto stream = one.workbookStream();
    if (!stream)
        return 1;
    const QByteArray& in = stream.value();
    biff::RecordReader rr(in);
    biff::Record rec;
    biff::RecordWriter w;
    std::vector<qsizetype> fields;
    qsizetype sheetAt = 0;
    while (rr.next(rec)) {
        if (rec.id == rec::kBoundSheet) {
            sheetAt = biff::u32(rec.data.data());
            for (int i = 0; i < kSheets; ++i)
                fields.push_back(out::boundSheet(w, 0, 0, 0, u"Sheet%1"_s.arg(i + 1)));
            continue;
        }
        w.record(rec.id, rec.data);
        if (rec.id == rec::kEof)
            break;
    }
    for (qsizetype at : fields) {
        w.patch32(at, quint32(w.pos()));
        w.bytes(QByteArrayView(in).sliced(sheetAt));
    }
    auto book = Workbook::fromWorkbookStream(w.bytes());
    if (!book) {
        QTextStream(stderr) << book.error().message << '\n';
        return 1;
    }
    for (int i = 0; i < kSheets; ++i)
        (void)book.value().sheet(i).setText(1, 1, u"第%1表"_s.arg(i + 1));
    if (const Status st = book.value().save(file); !st) {
        QTextStream(stderr) << st.error().message << '\n';
        return 1;
    }
    return 0;
}

int open(const QString& file)
{
    QElapsedTimer t;
    t.start();
    auto book = Workbook::openFile(file);
    const double seconds = lap(t);
    if (!book) {
        QTextStream(stderr) << book.error().message << '\n';
        return 1;
    }
    QTextStream(stdout) << "seconds " << seconds << "\nsheets " << book.value().sheetCount() << '\n';
    return 0;
}

int save1(const QString& file, const QString& out)
{
    QElapsedTimer t;
    t.start();
    auto book = Workbook::openFile(file);
    const double opening = lap(t);
    if (!book) {
        QTextStream(stderr) << book.error().message << '\n';
        return 1;
    }
    Sheet s = book.value().sheet(std::min(4, book.value().sheetCount() - 1));
    (void)s.setText(2, 3, u"改过的书名"_s);
    const Status st = book.value().save(out);
    const double saving = lap(t);
    if (!st) {
        QTextStream(stderr) << st.error().message << '\n';
        return 1;
    }
    QTextStream(stdout) << "seconds " << saving << "\nopening seconds " << opening << '\n';
    return 0;
}

int readText(const QString& file)
{
    QElapsedTimer t;
    t.start();
    auto book = Workbook::readFile(file);
    if (!book) {
        QTextStream(stderr) << book.error().message << '\n';
        return 1;
    }
    const double opening = t.nsecsElapsed() / 1e9;
    qint64 cells = 0, chars = 0;
    for (int i = 0; i < book.value().sheetCount(); ++i) {
        book.value().sheet(i).forEachCell([&](int, int, const Cell& c) {
            chars += c.text().size();
            ++cells;
        });
    }
    const double seconds = t.nsecsElapsed() / 1e9;
    QTextStream(stdout) << "seconds " << seconds << "\nopening seconds " << opening << "\ncells " << cells
                        << "\nchars " << chars << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"write"_s)
        return write(args[2]);
    if (args.size() == 3 && args[1] == u"read"_s)
        return read(args[2]);
    if (args.size() == 3 && args[1] == u"text"_s)
        return text(args[2]);
    if (args.size() == 3 && args[1] == u"make10"_s)
        return make10(args[2]);
    if (args.size() == 3 && args[1] == u"open"_s)
        return open(args[2]);
    if (args.size() == 4 && args[1] == u"save1"_s)
        return save1(args[2], args[3]);
    if (args.size() == 3 && args[1] == u"readtext"_s)
        return readText(args[2]);
    QTextStream(stderr) << "usage: xls_bench write|read|text|make10|open|readtext FILE, xls_bench save1 FILE OUT\n";
    return 2;
}
