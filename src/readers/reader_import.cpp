#include "readers/reader_import.h"

#include "data/codes.h"
#include "data/database.h"
#include "data/settings.h"
#include "sheets/import_file.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace readers {

namespace {

enum Column { Card, Name, Sex, Phone, Address, ColumnCount };

ReaderImport refused(QString message)
{
    ReaderImport refusal;
    refusal.refusal = std::move(message);
    return refusal;
}

// A card as the register's column compares it (COLLATE NOCASE): ASCII
// letters folded to upper case, every other character as it is.
QString cardKey(QString card)
{
    for (QChar& c : card) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return card;
}

data::Value nullIfEmpty(const QString& text)
{
    return text.isEmpty() ? data::Value() : data::Value(text);
}

}  // namespace

QStringList importHeader()
{
    return {u"阅览证"_s, u"姓名"_s, u"性别"_s, u"联系电话"_s, u"地址"_s};
}

QString ReaderImport::question() const
{
    return u"借阅人员批量录入.xls文件中检索到共有%1条记录，是否确定导入？（是/否）"_s.arg(lines.size());
}

ReaderImport readReaderImport(const sheets::Workbook& book)
{
    const std::vector<sheets::DataLine> rows = sheets::dataLines(book.activeSheet(), ColumnCount);
    if (rows.empty())
        return refused(u"借阅人员批量录入.xls文件中没有实存的数据，此次导入结束！"_s);
    ReaderImport read;
    read.lines.reserve(rows.size());
    for (const sheets::DataLine& row : rows) {
        const QStringList& cells = row.cells;
        read.lines.push_back({row.row, cells[Card], cells[Name], cells[Sex], cells[Phone], cells[Address]});
    }
    return read;
}

ReaderImport readReaderImport(const QString& dataDir)
{
    auto book = sheets::openImportFile({dataDir, data::readerImportFileName(), importHeader()});
    if (!book)
        return refused(book.error().message);
    return readReaderImport(book.value());
}

void checkReaderImport(data::Connection& db, ReaderImport& import)
{
    if (!import.ok())
        return;
    // One statement for every line: the file may hold thousands.
    data::Statement holder = db.prepare(u"SELECT 姓名 FROM 用户数据 WHERE 阅览证 = ? ORDER BY ID LIMIT 1"_s);
    QHash<QString, int> rowOfCard;
    rowOfCard.reserve(qsizetype(import.lines.size()));
    for (const ImportLine& line : import.lines) {
        if (!data::isCard(line.阅览证)) {
            import = refused(
                u"在“借阅人员批量录入.xls”文件中的第%1行中发现阅览证号非5位的数据，请改成5位。"_s.arg(line.row));
            return;
        }
        holder.bind(1, line.阅览证);
        if (holder.step()) {
            import = refused(u"在“借阅人员批量录入.xls”文件中的第%1行中发现阅览证号与数据库中 %2  的阅览证号重名，"
                             u"新输入的阅览证号需重新输入！"_s.arg(QString::number(line.row), holder.text(0)));
            return;
        }
        holder.reset();
        // Two lines with one card would give two readers one card, which the
        // scan box could not tell apart and the register's unique index
        // refuses: the file is refused here, before anything is written.
        const QString key = cardKey(line.阅览证);
        if (const auto earlier = rowOfCard.constFind(key); earlier != rowOfCard.cend()) {
            import = refused(u"在“借阅人员批量录入.xls”文件中的第%1行和第%2行中发现相同的阅览证号（%3），"
                             u"一个阅览证号只能属于一位借阅人员，请改正后再导入。"_s.arg(
                                 QString::number(*earlier), QString::number(line.row), line.阅览证));
            return;
        }
        rowOfCard.insert(key, line.row);
    }
}

qint64 writeReaderImport(data::Connection& db, const ReaderImport& checked)
{
    return db.transaction([&] {
        qint64 next = db.scalar(u"SELECT ifnull(max(序号), 0) FROM 用户数据"_s).toLongLong() + 1;
        data::Statement insert = db.prepare(
            u"INSERT INTO 用户数据 (序号, 阅览证, 姓名, 性别, 联系电话, 地址) VALUES (?, ?, ?, ?, ?, ?)"_s);
        for (const ImportLine& line : checked.lines) {
            insert.bindAll({next++, line.阅览证, nullIfEmpty(line.姓名), nullIfEmpty(line.性别),
                            nullIfEmpty(line.联系电话), nullIfEmpty(line.地址)});
            insert.run();
            insert.reset();
        }
        return qint64(checked.lines.size());
    });
}

}  // namespace readers
