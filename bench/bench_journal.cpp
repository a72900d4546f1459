// The write-ahead log on the benchmark library: its size after 1,000 lend
// and return scans while the query page holds a long list (所有书籍), and
// after the purge. A list read only as far as its screen holds the engine's
// snapshot, and while one is held the log cannot start over.
//
//   cmake --build build --target bench_journal && QT_QPA_PLATFORM=offscreen build/bench/bench_journal
#include "circulation/lending_page.h"
#include "data/database.h"
#include "data/library.h"
#include "data/settings.h"
#include "form1.h"
#include "queries/query_page.h"
#include "seed.h"
#include "timing.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

double walMiB(const data::Library& library)
{
    const QFileInfo wal(QDir(library.dataDir).filePath(data::databaseFileName() + u"-wal"_s));
    return wal.exists() ? wal.size() / 1048576.0 : 0.0;
}

// 500 barcodes lent and taken back again by one reader: 1,000 scans.
void thousandScans(Form1& form, data::Connection& db)
{
    QLineEdit* box = form.lendingPage().Text3;
    const QString card = db.scalar(u"SELECT 阅览证 FROM 用户数据 ORDER BY ID LIMIT 1"_s).toString();
    data::Statement shelf = db.prepare(u"SELECT 条形码 FROM 图书目录 GROUP BY 条形码 "
                                       u"HAVING max(coalesce(阅览证, '')) = '' LIMIT 500"_s);
    QStringList barcodes;
    while (shelf.step()) {
        barcodes << shelf.text(0);
    }
    box->setText(card);
    bench::pressEnter(box);
    int n = 0;
    for (const QString& barcode : barcodes) {
        for (int twice = 0; twice < 2; ++twice) {
            box->setText(barcode);
            bench::pressEnter(box);
        }
        if (++n % 50 == 0 && qEnvironmentVariableIsSet("QINGHE_BENCH_VERBOSE")) {
            fprintf(stderr, "%d scans: -wal %lld bytes\n", 2 * n, QFileInfo(db.path() + u"-wal"_s).size());
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bench::QuietDesktop desktop;

    {
        // The query page showed the whole catalogue; then the desk.
        data::Library library = bench::openBenchLibrary();
        Form1 form(*library.db, desktop, library.dataDir, 0);
        form.show();
        form.jieyueqingkuang_Click();
        form.queryPage().Command11_Click();
        form.tushuchujie_Click();
        thousandScans(form, *library.db);
        printf("%-58s %7.1f MiB\n", "-wal after 1,000 scans, 所有书籍 listed before the desk", walMiB(library));
    }
    {
        // The query page over the desk: the scan box beneath keeps the focus.
        data::Library library = bench::openBenchLibrary();
        Form1 form(*library.db, desktop, library.dataDir, 0);
        form.show();
        form.tushuchujie_Click();
        form.jieyueqingkuang_Click();
        form.queryPage().Command11_Click();
        thousandScans(form, *library.db);
        printf("%-58s %7.1f MiB\n", "-wal after 1,000 scans, 所有书籍 showing over the desk", walMiB(library));
    }
    {
        data::Library library = bench::openBenchLibrary();
        Form1 form(*library.db, desktop, library.dataDir, 0);
        form.show();
        form.jieyueqingkuang_Click();
        form.queryPage().Command11_Click();
        form.queryPage().Command18_Click();
        printf("%-58s %7.1f MiB\n", "-wal after the purge, 所有书籍 showing", walMiB(library));
    }
    if (desktop.messages != 1) {  // the purge's own message
        fprintf(stderr, "%d messages were shown\n", desktop.messages);
        return 1;
    }
    return 0;
}
