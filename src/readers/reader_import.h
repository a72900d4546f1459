// The reader import, apart from the window: reading 借阅人员批量录入.xls (its
// active sheet), checking every card, the question to ask, and the write
// pass that adds one reader per line, all in one transaction.
//
// The file: row 1 is a header; each line from row 2 down to the first empty
// A cell holds a card (A), a name (B), a sex (C), a phone number (D) and an
// address (E). Nothing is written until every line has passed, so a refused
// file leaves the register untouched.
//
// Two steps before the question, so that the window can show its progress
// panel between them: reading finds the lines (or an unreadable file, or no
// data in A2), checking then looks at each card.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace data {
class Connection;
}
namespace sheets {
class Workbook;
}

namespace readers {

// The columns of the file's header row, as the template made for a missing
// file carries them.
QStringList importHeader();

// One line of the file as the write pass stores it; an empty text is an
// empty cell, stored as Null.
struct ImportLine {
    int row = 0;  // the sheet row, 2 for the first line
    QString 阅览证;
    QString 姓名;
    QString 性别;
    QString 联系电话;
    QString 地址;
};

struct ReaderImport {
    // When set, the one message to show; there are no lines and nothing is
    // to be written.
    QString refusal;
    std::vector<ImportLine> lines;

    bool ok() const { return refusal.isEmpty(); }
    // "借阅人员批量录入.xls文件中检索到共有N条记录，是否确定导入？（是/否）", N the lines.
    QString question() const;
};

// Reads the lines of the active sheet of an opened workbook; refused when A2
// is empty.
ReaderImport readReaderImport(const sheets::Workbook& book);
// Opens 借阅人员批量录入.xls in the data folder, then reads it as above. A
// file that is missing (a template is then made in its place), unreadable or
// no Excel 97-2003 workbook gives a refusal naming the file, the folder and
// the reason.
ReaderImport readReaderImport(const QString& dataDir);

// Checks the lines in file order and refuses at the first that fails: a card
// of another length than five, a card a stored reader holds (naming the row
// and the holder), or a card an earlier line of the file already has
// (naming both rows). Cards compare as the register compares them: Latin
// letters without regard to case. Does nothing to an import already refused.
void checkReaderImport(data::Connection& db, ReaderImport& import);

// Adds the readers of a checked import in file order: the first gets the
// next 序号 as an added reader would (data::nextNumber), each further one
// the number after. One transaction: on failure it throws
// data::DbError and the register is as it was. Returns the readers written.
qint64 writeReaderImport(data::Connection& db, const ReaderImport& checked);

}  // namespace readers
