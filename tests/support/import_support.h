// Helpers of the import tests. Import workbooks written by our own codec,
// one line of cells at a time, with a small notation so that a test table can say
// what kind of value each cell holds:
//
//   ""                 no cell
//   "n:10001"          a number
//   "n:123|00000"      a number with a number format
//   "d:2015-06-14"     a date, shown as yyyy-m-d
//   anything else      text, as it stands ("00123" stays text)
#pragma once

#include "data/database.h"
#include "sheets/workbook.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QTest>

namespace testing {

inline void putCell(sheets::Sheet sheet, int row, int column, const QString& cell)
{
    using namespace Qt::StringLiterals;
    if (cell.isEmpty()) {
        return;
    }
    if (cell.startsWith(u"n:"_s)) {
        const QStringList parts = cell.mid(2).split(u'|');
        QVERIFY(sheet.setNumber(row, column, parts[0].toDouble()).ok());
        if (parts.size() > 1) {
            QVERIFY(sheet.setNumberFormat(row, column, parts[1]).ok());
        }
    } else if (cell.startsWith(u"d:"_s)) {
        QVERIFY(sheet.setDate(row, column, QDate::fromString(cell.mid(2), Qt::ISODate)).ok());
        QVERIFY(sheet.setNumberFormat(row, column, u"yyyy-m-d"_s).ok());
    } else {
        QVERIFY(sheet.setText(row, column, cell).ok());
    }
}

// A workbook with `header` in row 1 and `lines` from row 2 down.
inline sheets::Workbook importWorkbook(const QStringList& header, const QList<QStringList>& lines)
{
    sheets::Workbook book = sheets::Workbook::createEmpty();
    sheets::Sheet sheet = book.activeSheet();
    for (int c = 0; c < header.size(); ++c) {
        putCell(sheet, 1, c + 1, header[c]);
    }
    for (int r = 0; r < lines.size(); ++r) {
        for (int c = 0; c < lines[r].size(); ++c) {
            putCell(sheet, r + 2, c + 1, lines[r][c]);
        }
    }
    return book;
}

// Saves it as `path`; fails the test when it cannot.
inline void writeImportFile(const QString& path, const QStringList& header, const QList<QStringList>& lines)
{
    const sheets::Status saved = importWorkbook(header, lines).save(path);
    QVERIFY2(saved.ok(), qPrintable(saved.ok() ? QString() : saved.error().message));
}

// The texts of row 1 of the active sheet of the workbook at `path`, up to
// its last column; empty when it does not open.
inline QStringList firstRow(const QString& path)
{
    auto book = sheets::Workbook::openFile(path);
    if (!book) {
        return {};
    }
    const sheets::Sheet sheet = book.value().activeSheet();
    QStringList row;
    for (int column = 1; column <= sheet.lastColumn(); ++column) {
        row << sheet.cell(1, column).text();
    }
    return row;
}

// Whether `told` is the message of a write pass of `fileName` that failed
// with the engine saying `reason`, and was taken back.
inline bool toldImportWriteFailed(const QString& told, const QString& fileName, const QString& reason)
{
    using namespace Qt::StringLiterals;
    return told.startsWith(u"从“%1”导入时数据库出错："_s.arg(fileName)) && told.contains(reason)
           && told.endsWith(u"。已经写入的记录全部撤销，此次没有导入任何数据。"_s);
}

// Every row of the three tables, each column as text and Null as NULL: two
// snapshots are equal exactly when no table changed.
inline QStringList snapshot(data::Connection& db)
{
    using namespace Qt::StringLiterals;
    QStringList rows;
    for (const QString& table : {u"图书目录"_s, u"用户数据"_s, u"借阅记录"_s}) {
        data::Statement all = db.prepare(u"SELECT * FROM "_s + table + u" ORDER BY ID"_s);
        while (all.step()) {
            QStringList columns;
            for (int c = 0; c < all.columnCount(); ++c) {
                columns << (all.isNull(c) ? u"NULL"_s : all.text(c));
            }
            rows << table + u": "_s + columns.join(u'|');
        }
    }
    return rows;
}

}  // namespace testing
