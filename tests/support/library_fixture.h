// The fixture of every test that needs a library on disk: a fresh data
// folder with a new database, and helpers that write rows straight into its
// tables. Free of widgets, so that the tests of the plain functions run
// without a window.
#pragma once

#include "data/database.h"
#include "data/library.h"

#include <QDate>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace testing {

// The settings template of the source tree.
QString configDir();

// A data folder in a fresh temporary directory.
class DataFolder {
public:
    DataFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Rows written straight into the tables, for tests that need a given state.
class Seeder {
public:
    explicit Seeder(data::Connection& db) : db_(db) { }
    // Returns the new copy's ID. Null dates and cards stay Null.
    qint64 book(int 序号, const QString& 条形码, const QString& 书名, const data::Value& 金额 = QString(),
                const data::Value& 所有者 = QStringLiteral("图书室"), const data::Value& 录入日期 = QDate(2015, 6, 14),
                const data::Value& 出借时间 = {}, const data::Value& 阅览证 = {});
    qint64 reader(int 序号, const QString& 阅览证, const data::Value& 姓名 = {}, const data::Value& 性别 = {},
                  const data::Value& 联系电话 = {}, const data::Value& 地址 = {});
    qint64 loan(const QString& 阅览证, const QString& 条形码, const data::Value& 出借时间, const data::Value& 入库时间,
                qint64 书藉ID);
    // One column of every row of a query, as text (Null as empty text).
    QStringList column(const QString& sql, const data::Values& values = {});
    qint64 count(const QString& table);

private:
    data::Connection& db_;
};

// Something done to a fresh data folder before the fixture's library opens
// there: a library made and closed, a file damaged.
using BeforeOpening = std::function<void(const QString& dataDir)>;

// Makes a library in dataDir whose catalogue holds `copies` copies, closes
// it, and flips one bit in a page in the middle of the catalogue's rows. The
// file is encrypted, so that page fails its check whenever it is read; the
// rest of the file reads as before. The copies' ID and 序号 run from 1 to
// `copies`, their barcodes as damagedCatalogueBarcode() gives them. Returns
// the page's number.
int damageCatalogue(const QString& dataDir, int copies);
QString damagedCatalogueBarcode(int id);  // B000001 for ID 1

// A new library in a fresh data folder, or the library that `before` leaves
// there.
class LibraryFixture {
public:
    LibraryFixture();
    explicit LibraryFixture(const BeforeOpening& before);

    data::Connection& db() { return *library_.db; }
    data::Library& library() { return library_; }
    Seeder& seed() { return seeder_; }
    QString dataDir() const { return folder_.path(); }
    QString file(const QString& name) const { return folder_.file(name); }

private:
    DataFolder folder_;
    bool prepared_ = false;  // before() has run; declared before the library it prepares
    data::Library library_;
    Seeder seeder_;
};

}  // namespace testing
