#include "library_fixture.h"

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

LibraryFixture::LibraryFixture()
    : library_(data::openLibrary(folder_.path(), configDir())), seeder_(*library_.db)
{
}

}  // namespace testing
