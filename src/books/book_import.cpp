/*
 * Turns the active sheet of the book import workbook into checked lines, then writes those lines
 * as catalogue records. checkBookImport reads row by row through a callback that refuses a
 * card-like barcode or an oversized quantity and otherwise stores the line with its bracketed
 * title and its copy count. A refusal drops the lines gathered so far, so the result carries
 * either lines or a message. copiesOf reads each quantity cell, falling back to leadingNumber for
 * anything but a short run of digits. writeBookImport inserts one record per copy in one
 * transaction, numbering them one after another.
 */
#include "books/book_import.h"

#include "books/catalogue.h"
#include "data/codes.h"
#include "data/database.h"
#include "data/settings.h"
#include "data/tables.h"
#include "workbooks/import_file.h"

#include <QDir>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace books {

namespace {

// Indices into a row's cells, in importHeader's order; ColumnCount is how many there are.
enum Column { Barcode, Title, Price, Owner, Quantity, ColumnCount };

constexpr auto refused = &workbooks::refusedImport<BookImport>;

// Only space, tab and newline count; a full-width space stays in the text and ends the number.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// ASCII digits only: full-width digits are not counted.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The title as stored. Most titles have no brackets of their own and are
// not searched twice more for them.
QString storedTitle(const QString& title)
{
    // A title typed as 《书》 is unbracketed first, so it is stored as 《书》 and not 《《书》》.
    if (title.contains(u'《') || title.contains(u'》'))
        return bracketed(withoutBrackets(title));
    return bracketed(title);
}

}  // namespace

QStringList importHeader()
{
    return {u"条形码"_s, u"书名"_s, u"金额"_s, u"所有者"_s, u"数量"_s};
}

QString importInstructions(const QString& dataDir)
{
    // The folder is shown as an absolute path with the platform's separators.
    return u"    "
           u"批量导入说明：导入文件位于数据文件夹“%1”下的“书籍批量录入.xls”，其中“第5列”的“数量”指同一条形码书的本数，"
           u"不填表示1本。"_s.arg(QDir::toNativeSeparators(QDir(dataDir).absolutePath()));
}

double leadingNumber(QStringView text)
{
    // Blanks are removed before scanning, so "1 000" reads as 1000.
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (!isBlank(c))
            compact.append(c);
    }
    qsizetype i = 0;
    if (i < compact.size() && (compact[i] == u'+' || compact[i] == u'-'))
        ++i;
    bool digits = false;
    bool point = false;
    // A second point ends the number: "1.2.3" is 1.2.
    for (; i < compact.size(); ++i) {
        if (isDigit(compact[i])) {
            digits = true;
        } else if (compact[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point, such as "-" or ".", gives 0.
    if (!digits)
        return 0;
    // An exponent counts only when digits follow it: "1E+20" is how a large
    // number reads in the General format, "3e本" is three.
    if (i < compact.size() && (compact[i] == u'e' || compact[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < compact.size() && (compact[j] == u'+' || compact[j] == u'-'))
            ++j;
        // With no digit after the e and its sign, i stays before the e and the exponent is left
        // out.
        if (j < compact.size() && isDigit(compact[j])) {
            while (j < compact.size() && isDigit(compact[j]))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double value = QStringView(compact).first(i).toDouble(&ok);
    // A prefix that does not parse, or one that overflows to infinity, gives 0.
    return ok && std::isfinite(value) ? value : 0;
}

qint64 copiesOf(const QString& quantity)
{
    if (quantity.isEmpty())
        return 1;
    // Most quantities are a digit or two: counted here without the parse.
    if (quantity.size() <= 6 && std::all_of(quantity.begin(), quantity.end(), isDigit)) {
        qint64 count = 0;
        for (QChar c : quantity)
            count = count * 10 + (c.unicode() - u'0');
        // Six digits reach at most 999999, so the count cannot overflow; above the limit it is
        // capped at one over, which checkBookImport refuses. "0" gives 0.
        return qMin(count, kMaxCopiesPerLine + 1);
    }
    // "2本", "2.7" and "1E+20" land here; the whole part is taken, so "2.7" is 2 and "1E+20" is
    // capped.
    const double count = std::floor(leadingNumber(quantity));
    // Negatives and fractions below 1, such as "0.5", give 0.
    if (count < 1)
        return 0;
    // Saturates rather than overflows; such a line is refused anyway.
    return count > double(kMaxCopiesPerLine) ? kMaxCopiesPerLine + 1 : qint64(count);
}

QString BookImport::question() const
{
    return workbooks::importQuestion(data::bookImportFileName(), copies);
}

BookImport checkBookImport(const sheets::Workbook& book)
{
    BookImport checked;
    // Returning false stops the read at the first failing line; that line's refusal has already
    // replaced checked.
    const auto refusal = workbooks::readImportLines(
        book.activeSheet(), data::bookImportFileName(), ColumnCount, [&](int row, const QStringList& cells) {
            if (data::isCard(cells[Barcode])) {
                checked = refused(
                    u"在“书籍批量录入.xls”文件的第%1行中发现条形码号为5位的数据，5位数据为阅览证号的专用数位，"
                    u"请改成非5位。"_s.arg(row));
                return false;
            }
            // A quantity of 0 passes and the line is kept, writing nothing.
            const qint64 copies = copiesOf(cells[Quantity]);
            if (copies > kMaxCopiesPerLine) {
                checked = refused(
                    u"在“书籍批量录入.xls”文件的第%1行中发现数量为“%2”的数据，同一条形码一次最多导入%3本，"
                    u"请改正后再导入。"_s.arg(QString::number(row), cells[Quantity],
                                              QString::number(kMaxCopiesPerLine)));
                return false;
            }
            checked.lines.push_back(
                {row, cells[Barcode], storedTitle(cells[Title]), cells[Price], cells[Owner], copies});
            checked.copies += copies;
            return true;
        });
    // A refusal from reading the sheet itself replaces whatever was gathered.
    if (refusal)
        return refused(*refusal);
    return checked;
}

BookImport checkBookImport(const QString& dataDir)
{
    auto book = workbooks::openImportFile({dataDir, data::bookImportFileName(), importHeader()});
    if (!book)
        return refused(book.error().message);
    return checkBookImport(book.value());
}

qint64 writeBookImport(data::Connection& db, const BookImport& checked, const QDate& today)
{
    return db.transaction([&] {
        // The number is fetched once and counted up: with next at 41 and lines of 2 and 3 copies,
        // the records get 41 to 45 and 5 is returned.
        qint64 next = data::nextNumber(db, data::NumberedTable::Catalogue);
        const qint64 first = next;
        // One prepared statement is reused; reset after each run lets it be bound again.
        data::Statement insert = db.prepare(sql::addCopy);
        const data::Value day = data::storedDate(today);
        for (const ImportLine& line : checked.lines) {
            // Computed once per line, not per copy; an empty cell becomes Null.
            const data::Value price = data::nullIfEmpty(line.金额);
            const data::Value owner = data::nullIfEmpty(line.所有者);
            for (qint64 copy = 0; copy < line.copies; ++copy) {
                insert.bindAll({next++, line.条形码, line.书名, price, owner, day});
                insert.run();
                insert.reset();
            }
        }
        return next - first;
    });
}

}  // namespace books
