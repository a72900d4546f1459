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
    rows_.clear();
    colors_.clear();
    endResetModel();
}

void DataControl::Refresh()
{
    beginResetModel();
    statement_.reset();
    columns_.clear();
    dateColumns_.clear();
    rows_.clear();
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
        rows_ = readRows(kBatch);
    } catch (...) {
        statement_.reset();
        rows_.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

QList<QStringList> DataControl::readRows(int count)
{
    QList<QStringList> batch;
    while (statement_ && batch.size() < count) {
        Statement& statement = *statement_;
        if (!statement.step()) {
            statement_.reset();
            break;
        }
        QStringList row;
        row.reserve(columns_.size());
        for (int c = 0; c < columns_.size(); ++c) {
            if (dateColumns_[c] && !statement.isNull(c)) {
                row << shownDate(parseStoredDate(statement.text(c)));
            } else {
                row << statement.text(c);
            }
        }
        batch << row;
    }
    return batch;
}

void DataControl::fetch(int count)
{
    QList<QStringList> batch;
    try {
        batch = readRows(count);
    } catch (const DbError& error) {
        // Called from the view's painting: nothing may throw here. A write
        // that rolled back under an open list ends that list; the next
        // refresh reads it again.
        qWarning("data control: fetch stopped: %s", error.what());
        statement_.reset();
    }
    if (batch.isEmpty()) {
        return;
    }
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(batch.size()) - 1);
    rows_ << batch;
    endInsertRows();
}

QString DataControl::text(int row, int column)
{
    if (!ensureFetched(row) || column < 0 || column >= columns_.size()) {
        return {};
    }
    return rows_[row][column];
}

bool DataControl::ensureFetched(int row)
{
    while (row >= rows_.size() && statement_) {
        fetch(qMax(kBatch, row + 1 - int(rows_.size())));
    }
    return row >= 0 && row < rows_.size();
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
    return parent.isValid() ? 0 : int(rows_.size());
}

int DataControl::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataControl::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return rows_[index.row()][index.column()];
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
