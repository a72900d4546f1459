/*
 * Turns each row a statement steps to into values, reading a column declared DATE as a QDate when
 * its text starts with a digit-only yyyy-MM-dd. The constructor notes the DATE columns once;
 * next() steps the statement and leaves every other value, and any DATE text that fails the check,
 * to Statement::value.
 */
#include "data/row_reader.h"

#include <QDate>

#include <sqlcipher/sqlite3.h>

namespace data {

namespace {

// "yyyy-MM-dd", possibly followed by a time of day, read without a format
// parser: an export reads one or two dates in every row.
QDate storedDateOf(const char* s, int size)
{
    if (size < 10 || s[4] != '-' || s[7] != '-')
        return {};
    int digits[8];
    const int at[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int i = 0; i < 8; ++i) {
        const char c = s[at[i]];
        if (c < '0' || c > '9')
            return {};
        digits[i] = c - '0';
    }
    if (size > 10 && s[10] != ' ' && s[10] != 'T')
        return {};
    // For example, "2015-06-14 08:30" gives 2015, 6, 14. A well-formed but impossible date such as
    // 2015-13-40 makes an invalid QDate, which next() keeps as text.
    const QDate date(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3], digits[4] * 10 + digits[5],
                     digits[6] * 10 + digits[7]);
    return date;
}

}  // namespace

RowReader::RowReader(Statement& statement) : statement_(statement)
{
    for (int c = 0; c < statement.columnCount(); ++c)
        dateColumns_.push_back(statement.declaredType(c) == QStringLiteral("DATE"));
}

bool RowReader::next(Values& row)
{
    if (!statement_.step())
        return false;
    sqlite3_stmt* raw = statement_.handle();
    const int columns = int(dateColumns_.size());
    row.resize(columns);
    for (int c = 0; c < columns; ++c) {
        if (dateColumns_[c] && sqlite3_column_type(raw, c) == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
            if (const QDate date = storedDateOf(text, sqlite3_column_bytes(raw, c)); date.isValid()) {
                row[c] = date;
                continue;
            }
        }
        row[c] = statement_.value(c);
    }
    return true;
}

}  // namespace data
