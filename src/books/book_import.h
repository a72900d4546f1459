// The book import, apart from the window: reading and checking 书籍批量录入.xls
// (its active sheet), the question to ask, and the write pass that adds one
// catalogue record per copy, all in one transaction.
//
// The file: row 1 is a header; each line from row 2 down to the first empty
// A cell names a barcode (A), a title (B), a price (C), an owner (D) and the
// number of copies (E, empty for one). Nothing is written until every line
// has passed, so a refused file leaves the catalogue untouched.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace data {
class Connection;
}
namespace sheets {
class Workbook;
}

namespace books {

// The columns of the file's header row, as the template made for a missing
// file carries them.
QStringList importHeader();

// The text of the instructions panel: where the file lies (the data
// folder, by its real path) and what its fifth column means.
QString importInstructions(const QString& dataDir);

// A line with more copies than this is refused: no school library owns so
// many copies of one barcode, and such a count is a shifted column (an ISBN
// in the quantity column) that would write for hours.
constexpr qint64 kMaxCopiesPerLine = 100000;

// The number at the start of a quantity cell's text: blanks anywhere are
// skipped, then an optional sign, digits with at most one decimal point and
// an optional exponent; 0 when the text does not start with a number.
// "2本" is 2, "-3" is -3, "2.5" is 2.5, "约3本" is 0.
double leadingNumber(QStringView text);
// The copies a quantity cell stands for: 1 when it is empty, otherwise its
// leading number's whole part, and none for a number below 1.
qint64 copiesOf(const QString& quantity);

// One line of the file as the write pass stores it.
struct ImportLine {
    int row = 0;     // the sheet row, 2 for the first line
    QString 条形码;  // never 5 characters: those are reader cards
    QString 书名;    // as stored: 《title》 with the title's own brackets removed
    QString 金额;    // empty for an empty cell, stored as Null
    QString 所有者;  // likewise
    qint64 copies = 0;
};

struct BookImport {
    // When set, the one message to show; there are no lines and nothing is
    // to be written. It covers a file that cannot be read, an empty A2 and
    // the first line that fails.
    QString refusal;
    std::vector<ImportLine> lines;
    qint64 copies = 0;  // the records the write pass adds, the sum of the lines' copies

    bool ok() const { return refusal.isEmpty(); }
    // "书籍批量录入.xls文件中检索到共有N条记录，是否确定导入？（是/否）", N the copies.
    QString question() const;
};

// Reads and checks the active sheet of an opened workbook.
BookImport checkBookImport(const sheets::Workbook& book);
// Opens 书籍批量录入.xls in the data folder, then checks it as above. A file
// that is missing (a template is then made in its place), unreadable or no
// Excel 97-2003 workbook gives a refusal naming the file, the folder and the
// reason.
BookImport checkBookImport(const QString& dataDir);

// Adds the copies of a checked import: the first gets the next 序号 as an
// added copy would (data::nextNumber), each further copy, line after line,
// the number after; 录入日期 is `today` for all. One transaction:
// on failure it throws data::DbError and the catalogue is as it was.
// Returns the number of records written.
qint64 writeBookImport(data::Connection& db, const BookImport& checked, const QDate& today);

}  // namespace books
