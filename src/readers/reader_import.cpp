#include "readers/reader_import.h"

#include "data/codes.h"
#include "data/database.h"
#include "data/settings.h"
#include "data/tables.h"
#include "readers/reader_register.h"
#include "workbooks/import_file.h"

#include <string_view>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace readers {

namespace {

enum Column { Card, Name, Sex, Phone, Address, ColumnCount };

constexpr auto refused = &workbooks::refusedImport<ReaderImport>;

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

// The standard library's string hash: Qt's seeded one costs several times
// more per key here, and a long file and the register bring tens of
// thousands of keys.
struct KeyHash {
    size_t operator()(const QString& key) const noexcept
    {
        return std::hash<std::u16string_view> {}(
            std::u16string_view(reinterpret_cast<const char16_t*>(key.utf16()), size_t(key.size())));
    }
};
template <typename T> using ByCard = std::unordered_map<QString, T, KeyHash>;

// Every stored card, keyed as above, with its holder's name. One pass over
// the register costs less than a lookup per line of a long file; the
// register's unique index holds each card once.
ByCard<QString> storedHolders(data::Connection& db)
{
    ByCard<QString> holders;
    data::Statement stored = db.prepare(u"SELECT 阅览证, 姓名 FROM 用户数据"_s);
    while (stored.step())
        holders.emplace(cardKey(stored.text(0)), stored.text(1));
    return holders;
}

}  // namespace

QStringList importHeader()
{
    return {u"阅览证"_s, u"姓名"_s, u"性别"_s, u"联系电话"_s, u"地址"_s};
}

QString ReaderImport::question() const
{
    return workbooks::importQuestion(data::readerImportFileName(), qint64(lines.size()));
}

ReaderImport readReaderImport(const sheets::Workbook& book)
{
    ReaderImport read;
    const auto refusal = workbooks::readImportLines(
        book.activeSheet(), data::readerImportFileName(), ColumnCount, [&](int row, const QStringList& cells) {
            read.lines.push_back({row, cells[Card], cells[Name], cells[Sex], cells[Phone], cells[Address]});
            return true;
        });
    if (refusal)
        return refused(*refusal);
    return read;
}

ReaderImport readReaderImport(const QString& dataDir)
{
    auto book = workbooks::openImportFile({dataDir, data::readerImportFileName(), importHeader()});
    if (!book)
        return refused(book.error().message);
    return readReaderImport(book.value());
}

void checkReaderImport(data::Connection& db, ReaderImport& import)
{
    if (!import.ok())
        return;
    const ByCard<QString> holders = storedHolders(db);
    ByCard<int> rowOfCard;
    rowOfCard.reserve(import.lines.size());
    for (const ImportLine& line : import.lines) {
        if (!data::isCard(line.阅览证)) {
            import = refused(
                u"在“借阅人员批量录入.xls”文件中的第%1行中发现阅览证号非5位的数据，请改成5位。"_s.arg(line.row));
            return;
        }
        const QString key = cardKey(line.阅览证);
        if (const auto holder = holders.find(key); holder != holders.end()) {
            import = refused(u"在“借阅人员批量录入.xls”文件中的第%1行中发现阅览证号与数据库中 %2  的阅览证号重名，"
                             u"新输入的阅览证号需重新输入！"_s.arg(QString::number(line.row), holder->second));
            return;
        }
        // Two lines with one card would give two readers one card, which the
        // scan box could not tell apart and the register's unique index
        // refuses: the file is refused here, before anything is written.
        if (const auto [earlier, isNew] = rowOfCard.emplace(key, line.row); !isNew) {
            import = refused(u"在“借阅人员批量录入.xls”文件中的第%1行和第%2行中发现相同的阅览证号（%3），"
                             u"一个阅览证号只能属于一位借阅人员，请改正后再导入。"_s.arg(
                                 QString::number(earlier->second), QString::number(line.row), line.阅览证));
            return;
        }
    }
}

qint64 writeReaderImport(data::Connection& db, const ReaderImport& checked)
{
    return db.transaction([&] {
        qint64 next = data::nextNumber(db, data::NumberedTable::Register);
        data::Statement insert = db.prepare(sql::addReader);
        for (const ImportLine& line : checked.lines) {
            insert.bindAll({next++, line.阅览证, data::nullIfEmpty(line.姓名), data::nullIfEmpty(line.性别),
                            data::nullIfEmpty(line.联系电话), data::nullIfEmpty(line.地址)});
            insert.run();
            insert.reset();
        }
        return qint64(checked.lines.size());
    });
}

}  // namespace readers
