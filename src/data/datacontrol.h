// The data control: a table model fed by one query on the shared connection.
//
// It holds a record source (SQL) and the values bound to it; Refresh() runs
// that query again with the same values. Rows are stepped out of the engine
// only as the view asks for them, so a list of any length opens at once.
// Columns declared DATE show as 2015-6-14; NULL shows as empty text.
#pragma once

#include "data/database.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

namespace data {

class DataControl : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataControl(QObject* parent = nullptr);
    ~DataControl() override;

    // Stands in for the connection string: the shared connection to read from.
    void setConnection(Connection* db) { db_ = db; }
    Connection* connection() const { return db_; }

    // Nothing runs until Refresh().
    void setRecordSource(const QString& sql, const Values& values = {});
    QString recordSource() const { return sql_; }
    Values boundValues() const { return values_; }

    // Runs the record source again; drops every cell colour. Throws DbError
    // (the model is then empty).
    void Refresh();
    // Empties the model and forgets its query.
    void clear();
    // Stops reading: the rows read so far stay, the rest are not read. An
    // unfinished read holds the engine's snapshot of the file, and while one
    // is held the write-ahead log cannot start over, so it grows with every
    // write; a list that nobody looks at lets go of it.
    // True when the query was still reading.
    bool release();
    // True when release() cut the reading short: the list is not whole until
    // it is refreshed or reads on.
    bool isReleased() const { return released_; }
    // After a release, when the data have not changed since (a write that
    // rolled back or found nothing to do): runs the query again and reads
    // on past the rows already read, so the list, its colours and its rows
    // stay as they were. Throws DbError (the list then stays as it is).
    void readOn();

    // Data rows count from 0 here; the grid adds the header row.
    QString text(int row, int column);  // fetches up to row when needed
    bool ensureFetched(int row);        // true when the row exists
    void fetchAll();
    bool allFetched() const { return !statement_.has_value(); }
    QStringList columnNames() const { return columns_; }

    void setCellColor(int row, int column, const QColor& color);
    QColor cellColor(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // Reading on met a failure: the `rows` read so far stay, the rest of the
    // list cannot be read. `reason` is the failure as the user reads it.
    // Emitted from the view's own reading, where nothing may throw.
    void readFailed(int rows, const QString& reason);

private:
    void forget();            // drops the query's state; inside a model reset only
    int readRows(int count);  // appends whole rows' cells; throws DbError
    QString cell(int row, int column) const;
    void fetch(int count);  // never throws; a failed step ends the fetch

    Connection* db_ = nullptr;
    QString sql_;
    Values values_;
    std::optional<Statement> statement_;
    QStringList columns_;
    QList<bool> dateColumns_;
    // The cells' UTF-8 text, row after row, and where each cell ends in it.
    QByteArray bytes_;
    std::vector<qsizetype> ends_;
    int rows_ = 0;
    QHash<quint64, QColor> colors_;
    bool released_ = false;
};

}  // namespace data
