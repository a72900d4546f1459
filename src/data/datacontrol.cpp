#include "data/datacontrol.h"

#include <QBrush>
#include <QDate>
#include <QDebug>

using namespace Qt::StringLiterals;

namespace data {

namespace {

constexpr int kBatch = 256;

quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

}  // namespace

DataControl::DataControl(QObject* parent) : QAbstractTableModel(parent) {}

DataControl::~DataControl() = default;

void DataControl::setRecordSource(const QString& sql, const Values& values)
{
    sql_ = sql;
    values_ = values;
}

void DataControl::clear()
{
    beginResetModel();
    statement_.reset();
    columns_.clear();
    dateColumns_.clear();
    cells_.clear();
    rows_ = 0;
    colors_.clear();
    endResetModel();
}

void DataControl::Refresh()
{
    beginResetModel();
    statement_.reset();
    columns_.clear();
    dateColumns_.clear();
    cells_.clear();
    rows_ = 0;
    colors_.clear();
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
        rows_ = readRows(kBatch, cells_);
    } catch (...) {
        statement_.reset();
        cells_.clear();
        rows_ = 0;
        endResetModel();
        throw;
    }
    endResetModel();
}

// A stored date "2015-06-14" shows as 2015-6-14. Lists show one in every
// row, so the common form is rewritten in place without a QDate.
static QString shownFromStored(const QString& stored)
{
    const auto isDigit = [&](int i) { return stored[i] >= u'0' && stored[i] <= u'9'; };
    if (stored.size() >= 10 && stored[4] == u'-' && stored[7] == u'-' && isDigit(0) && isDigit(1) && isDigit(2)
        && isDigit(3) && isDigit(5) && isDigit(6) && isDigit(8) && isDigit(9) && stored[0] != u'0'
        && (stored.size() == 10 || stored[10] == u' ' || stored[10] == u'T')) {
        const int month = (stored[5].unicode() - u'0') * 10 + (stored[6].unicode() - u'0');
        const int day = (stored[8].unicode() - u'0') * 10 + (stored[9].unicode() - u'0');
        if (QDate::isValid((stored[0].unicode() - u'0') * 1000 + (stored[1].unicode() - u'0') * 100
                               + (stored[2].unicode() - u'0') * 10 + (stored[3].unicode() - u'0'),
                           month, day)) {
            QString shown;
            shown.reserve(10);
            shown.append(QStringView(stored).left(5));
            shown.append(QStringView(stored).mid(stored[5] == u'0' ? 6 : 5, stored[5] == u'0' ? 1 : 2));
            shown.append(u'-');
            shown.append(QStringView(stored).mid(stored[8] == u'0' ? 9 : 8, stored[8] == u'0' ? 1 : 2));
            return shown;
        }
    }
    return shownDate(parseStoredDate(stored));
}

int DataControl::readRows(int count, QList<QString>& into)
{
    const int columns = int(columns_.size());
    int read = 0;
    while (statement_ && read < count) {
        Statement& statement = *statement_;
        if (!statement.step()) {
            statement_.reset();
            break;
        }
        for (int c = 0; c < columns; ++c) {
            if (dateColumns_[c] && !statement.isNull(c)) {
                into << shownFromStored(statement.text(c));
            } else {
                into << statement.text(c);
            }
        }
        ++read;
    }
    return read;
}

void DataControl::fetch(int count)
{
    QList<QString> batch;
    int read = 0;
    try {
        read = readRows(count, batch);
    } catch (const DbError& error) {
        // Called from the view's painting: nothing may throw here. A write
        // that rolled back under an open list ends that list; the next
        // refresh reads it again.
        qWarning("data control: fetch stopped: %s", error.what());
        statement_.reset();
    }
    if (read == 0) {
        return;
    }
    beginInsertRows({}, rows_, rows_ + read - 1);
    cells_ << batch;
    rows_ += read;
    endInsertRows();
}

QString DataControl::text(int row, int column)
{
    if (!ensureFetched(row) || column < 0 || column >= columns_.size()) {
        return {};
    }
    return cells_[qsizetype(row) * columns_.size() + column];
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
    case Qt::AccessibleTextRole:
        return cells_[qsizetype(index.row()) * columns_.size() + index.column()];
    case Qt::BackgroundRole: {
        const auto it = colors_.constFind(cellKey(index.row(), index.column()));
        return it == colors_.constEnd() ? QVariant() : QVariant(QBrush(*it));
    }
    default:
        return {};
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
