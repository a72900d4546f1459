// The .xls codec's benchmark: writing and reading a workbook of 65,000 rows
// by 9 columns of Chinese text, numbers and dates, the largest export a
// library would make. bench/xls-vs-python.sh runs it beside python3-xlwt and
// python3-xlrd on the same data (bench/xls_bench.py builds the same rows)
// and measures peak memory with /usr/bin/time -v.
//
//   xls_bench write FILE   builds the workbook and saves it
//   xls_bench read FILE    opens a workbook and reads every cell's value
//
// Each prints the seconds it took, as "seconds <n>", and a check value.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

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

int write(const QString& file)
{
    const Data d;
    QElapsedTimer t;
    t.start();
    Workbook book = Workbook::createEmpty();
    Sheet s = book.sheet(0);
    const QDate base(2015, 1, 1);
    for (int i = 0; i < kRows; ++i) {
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"write"_s)
        return write(args[2]);
    if (args.size() == 3 && args[1] == u"read"_s)
        return read(args[2]);
    QTextStream(stderr) << "usage: xls_bench write|read FILE\n";
    return 2;
}
