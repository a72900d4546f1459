/*
 * Builds the library tests' ground: a temporary data folder, a library opened there through
 * data::openLibrary, and a Seeder writing rows straight into its tables. The BeforeOpening hook
 * runs on the folder before the library opens, and damageCatalogue is one such hook: it fills a
 * library, closes it, then changes one byte in the file.
 */
#include "library_fixture.h"

#include "data/settings.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace testing {

QString configDir()
{
    return QStringLiteral(QINGHE_CONFIG_DIR);
}

DataFolder::DataFolder()
{
    if (!dir_.isValid()) {
        qFatal("no temporary folder");
    }
}

qint64 Seeder::book(int 序号, const QString& 条形码, const QString& 书名, const data::Value& 金额,
                    const data::Value& 所有者, const data::Value& 录入日期, const data::Value& 出借时间,
                    const data::Value& 阅览证)
{
    db_.exec(
        u"INSERT INTO 图书目录 (序号, 条形码, 书名, 金额, 所有者, 录入日期, 出借时间, 阅览证) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {序号, 条形码, 书名, 金额, 所有者, 录入日期, 出借时间, 阅览证});
    return db_.lastInsertId();
}

qint64 Seeder::reader(int 序号, const QString& 阅览证, const data::Value& 姓名, const data::Value& 性别,
                      const data::Value& 联系电话, const data::Value& 地址)
{
    db_.exec(u"INSERT INTO 用户数据 (序号, 阅览证, 姓名, 性别, 联系电话, 地址) VALUES (?, ?, ?, ?, ?, ?)"_s,
             {序号, 阅览证, 姓名, 性别, 联系电话, 地址});
    return db_.lastInsertId();
}

qint64 Seeder::loan(const QString& 阅览证, const QString& 条形码, const data::Value& 出借时间,
                    const data::Value& 入库时间, qint64 书藉ID)
{
    db_.exec(u"INSERT INTO 借阅记录 (阅览证, 条形码, 出借时间, 入库时间, 书藉ID) VALUES (?, ?, ?, ?, ?)"_s,
             {阅览证, 条形码, 出借时间, 入库时间, 书藉ID});
    return db_.lastInsertId();
}

QStringList Seeder::column(const QString& sql, const data::Values& values)
{
    data::Statement statement = db_.prepare(sql);
    statement.bindAll(values);
    QStringList result;
    while (statement.step()) {
        result << statement.text(0);
    }
    return result;
}

qint64 Seeder::count(const QString& table)
{
    // Table names come from the tests themselves, never from input.
    return db_.scalar(u"SELECT count(*) FROM "_s + table).toLongLong();
}

namespace {

// Returns true only so that it can initialise prepared_ in the member list, which makes the hook
// run before library_ opens the folder.
bool prepare(const BeforeOpening& before, const QString& dataDir)
{
    if (before) {
        before(dataDir);
    }
    return true;
}

}  // namespace

LibraryFixture::LibraryFixture() : LibraryFixture(BeforeOpening()) { }

// The members initialise in declaration order (folder_, prepared_, library_, seeder_), so the
// folder exists before the hook and the database exists before the Seeder takes it.
LibraryFixture::LibraryFixture(const BeforeOpening& before)
    : prepared_(prepare(before, folder_.path())), library_(data::openLibrary(folder_.path(), configDir())),
      seeder_(*library_.db)
{
}

QString damagedCatalogueBarcode(int id)
{
    // ID 42 gives "B000042"; an ID of more than six digits is left at full length.
    return u"B"_s + QString::number(id).rightJustified(6, u'0');
}

int damageCatalogue(const QString& dataDir, int copies)
{
    const QString path = QDir(dataDir).filePath(data::databaseFileName());
    int page = 0;
    int pageSize = 0;
    {
        data::Library library = data::openLibrary(dataDir, configDir());
        data::Connection& db = *library.db;
        Seeder seed(db);
        // Long titles: the rows fill many pages, far more than the indexes.
        const QString title = u"《%1》"_s.arg(QString(60, u'书'));
        db.transaction([&] {
            for (int i = 1; i <= copies; ++i) {
                seed.book(i, damagedCatalogueBarcode(i), title);
            }
        });
        // Rebuilt, the file holds every table's rows in one run of pages
        // after the tables' and indexes' first pages, the catalogue's first.
        db.exec(u"VACUUM"_s);
        // The rows' pages begin after the highest root page: a largest rootpage of 5 makes them
        // start at page 6.
        const int firstRows = int(db.scalar(u"SELECT max(rootpage) FROM sqlite_master"_s).toLongLong()) + 1;
        const int pages = int(db.scalar(u"PRAGMA page_count"_s).toLongLong());
        // Picks the middle of the rows' pages: with firstRows 6 and 100 pages, (100 - 6) / 2 = 47
        // gives page 53.
        page = firstRows + (pages - firstRows) / 2;
        pageSize = int(db.scalar(u"PRAGMA page_size"_s).toLongLong());
    }
    QFile file(path);
    // Pages count from 1, so page 53 of 4096 bytes begins at 52 * 4096, and half a page further,
    // at 215040, falls inside its cells.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(qint64(page - 1) * pageSize + pageSize / 2)) {
        qFatal("cannot open the library to damage it");
    }
    char byte = 0;
    file.getChar(&byte);
    // getChar moved past the byte, so stepping back one makes putChar overwrite that same byte.
    file.seek(file.pos() - 1);
    file.putChar(char(byte ^ 0x10));
    return page;
}

}  // namespace testing
