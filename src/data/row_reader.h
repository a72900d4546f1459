// A statement's rows as values, for code that hands records on (the exports):
// text as QString, whole numbers as qint64, a column declared DATE as a
// QDate, NULL as an invalid QVariant.
#pragma once

#include "data/database.h"

#include <vector>

namespace data {

class RowReader {
public:
    // The statement must be prepared and bound; it is stepped from here on.
    explicit RowReader(Statement& statement);

    // Steps to the next row and puts its values into `row`; false at the end.
    // A value of a DATE column that is no date ("" or damaged text) stays text.
    bool next(Values& row);

private:
    Statement& statement_;
    std::vector<bool> dateColumns_;
};

}  // namespace data
