// bench_seed DIR: builds the benchmark library (100,000 copies, 20,000
// readers, 1,000,000 loans) in DIR, for trying the program on a big library:
//   build/bench/bench_seed /tmp/big && QINGHE_DATA_DIR=/tmp/big ./run
#include "seed.h"

#include "data/database.h"
#include "data/library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: bench_seed DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    try {
        data::Library library = data::openLibrary(dir, QStringLiteral(QINGHE_CONFIG_DIR));
        if (library.db->scalar(QStringLiteral("SELECT count(*) FROM 图书目录")).toLongLong() > 0) {
            fprintf(stderr, "%s already holds a library; nothing seeded\n", argv[1]);
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        bench::seedLibrary(*library.db);
        fprintf(stderr, "seeded in %.1f s\n", timer.elapsed() / 1000.0);
    } catch (const data::DbError& error) {
        fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
