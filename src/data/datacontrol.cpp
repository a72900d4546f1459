#include "data/datacontrol.h"

#include <QBrush>
#include <QDate>

#include <sqlcipher/sqlite3.h>

using namespace Qt::StringLiterals;

namespace data {

namespace {

constexpr int kBatch = 256;
// What a refresh reads at once: more than any grid shows. A list walked in its
// order until enough rows match pays for every row read, so the first read
// stops at the screen.
constexpr int kFirstScreen = 40;

quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

}  // namespace

DataControl::DataControl(QObject* parent) : QAbstractTableModel(parent) { }

DataControl::~DataControl() = default;

void DataControl::setRecordSource(const QString& sql, const Values& values)
{
    sql_ = sql;
    values_ = values;
}

void DataControl::forget()
{
    statement_.reset();
    released_ = false;
    columns_.clear();
    dateColumns_.clear();
    bytes_.clear();
    ends_.clear();
    rows_ = 0;
    colors_.clear();
}

void DataControl::clear()
{
    beginResetModel();
    forget();
    endResetModel();
}

bool DataControl::release()
{
    if (!statement_) {
        return false;
    }
    statement_.reset();
    released_ = true;
    return true;
}

void DataControl::readOn()
{
    if (!released_ || !db_) {
        return;
    }
    Statement statement = db_->prepare(sql_);
    statement.bindAll(values_);
    for (int row = 0; row < rows_ && statement.step(); ++row) {
    }
    statement_.emplace(std::move(statement));
    released_ = false;
}

void DataControl::Refresh()
{
    beginResetModel();
    forget();
    try {
        if (db_ && !sql_.isEmpty()) {
            Statement statement = db_->prepare(sql_);
            statement.bindAll(values_);
            for (int c = 0; c < statement.columnCount(); ++c) {
                columns_ << statement.columnName(c);
                dateColumns_ << (statement.declaredType(c) == u"DATE"_s);
            }
            statement_.emplace(std::move(statement));
        }
    } catch (...) {
        statement_.reset();
        endResetModel();
        throw;
    }
    // The first screen is read at once so that a failing query reports here,
    // where the caller can tell the user, rather than while painting.
    try {
        rows_ = readRows(kFirstScreen);
    } catch (...) {
        statement_.reset();
        bytes_.clear();
        ends_.clear();
        rows_ = 0;
        endResetModel();
        throw;
    }
    endResetModel();
}

// A stored date "2015-06-14" shows as 2015-6-14. Lists show one in every
// row, so the common form is rewritten byte by byte without a QDate.
static void appendShownDate(QByteArray& out, const char* stored, int size)
{
    const auto digit = [&](int i) { return stored[i] >= '0' && stored[i] <= '9' ? stored[i] - '0' : -1; };
    if (size >= 10 && stored[4] == '-' && stored[7] == '-' && (size == 10 || stored[10] == ' ' || stored[10] == 'T')) {
        const int y[] = {digit(0), digit(1), digit(2), digit(3)};
        const int month = digit(5) * 10 + digit(6);
        const int day = digit(8) * 10 + digit(9);
        if (y[0] > 0 && y[1] >= 0 && y[2] >= 0 && y[3] >= 0 && digit(5) >= 0 && digit(6) >= 0 && digit(8) >= 0
            && digit(9) >= 0 && QDate::isValid(y[0] * 1000 + y[1] * 100 + y[2] * 10 + y[3], month, day)) {
            out.append(stored, 5);
            out.append(stored + (stored[5] == '0' ? 6 : 5), stored[5] == '0' ? 1 : 2);
            out.append('-');
            out.append(stored + (stored[8] == '0' ? 9 : 8), stored[8] == '0' ? 1 : 2);
            return;
        }
    }
    out.append(shownDate(parseStoredDate(QString::fromUtf8(stored, size))).toUtf8());
}

int DataControl::readRows(int count)
{
    const int columns = int(columns_.size());
    int read = 0;
    while (statement_ && read < count) {
        Statement& statement = *statement_;
        if (!statement.step()) {
            statement_.reset();
            break;
        }
        sqlite3_stmt* raw = statement.handle();
        for (int c = 0; c < columns; ++c) {
            // Cells stay UTF-8 until the view asks for one: a long list
            // read to its end costs no string per cell.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
            const int size = sqlite3_column_bytes(raw, c);
            if (text && dateColumns_[c]) {
                appendShownDate(bytes_, text, size);
            } else if (text) {
                bytes_.append(text, size);
            }
            ends_.push_back(bytes_.size());
        }
        ++read;
    }
    return read;
}

QString DataControl::cell(int row, int column) const
{
    const std::size_t i = std::size_t(row) * std::size_t(columns_.size()) + std::size_t(column);
    const qsizetype begin = i == 0 ? 0 : ends_[i - 1];
    return QString::fromUtf8(bytes_.constData() + begin, ends_[i] - begin);
}

void DataControl::fetch(int count)
{
    // The cells are appended beyond rows_, where no view looks, and become
    // rows inside beginInsertRows/endInsertRows.
    const std::size_t cellsBefore = ends_.size();
    int read = 0;
    std::optional<QString> failure;
    try {
        read = readRows(count);
    } catch (const DbError& error) {
        // Called from the view's painting: nothing may throw here. The list
        // keeps every row read before the failure and says that it ends
        // short; the next refresh reads it again.
        failure = error.message();
        statement_.reset();
        // Drop the cells of a row that was only half read.
        const std::size_t columns = std::size_t(qMax(1, int(columns_.size())));
        read = int((ends_.size() - cellsBefore) / columns);
        const std::size_t whole = cellsBefore + std::size_t(read) * columns;
        ends_.resize(whole);
        bytes_.truncate(whole == 0 ? 0 : ends_.back());
    }
    if (read > 0) {
        beginInsertRows({}, rows_, rows_ + read - 1);
        rows_ += read;
        endInsertRows();
    }
    if (failure) {
        emit readFailed(rows_, *failure);
    }
}

QString DataControl::text(int row, int column)
{
    if (!ensureFetched(row) || column < 0 || column >= columns_.size()) {
        return {};
    }
    return cell(row, column);
}

bool DataControl::ensureFetched(int row)
{
    while (row >= rows_ && statement_) {
        fetch(qMax(kBatch, row + 1 - rows_));
    }
    return row >= 0 && row < rows_;
}

void DataControl::fetchAll()
{
    while (statement_) {
        fetch(4096);
    }
}

void DataControl::setCellColor(int row, int column, const QColor& color)
{
    colors_.insert(cellKey(row, column), color);
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::BackgroundRole});
}

QColor DataControl::cellColor(int row, int column) const
{
    return colors_.value(cellKey(row, column));
}

int DataControl::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DataControl::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataControl::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_.size()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return cell(index.row(), index.column());
    case Qt::BackgroundRole: {
        const auto it = colors_.constFind(cellKey(index.row(), index.column()));
        return it == colors_.constEnd() ? QVariant() : QVariant(QBrush(*it));
    }
    default: return {};
    }
}

QVariant DataControl::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size()) {
        return columns_[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DataControl::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && statement_.has_value();
}

void DataControl::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid()) {
        fetch(kBatch);
    }
}

}  // namespace data
