// Thin RAII wrappers over the SQLCipher (sqlite3) C API.
//
// One Connection serves the whole run: opening a keyed file costs tens of
// milliseconds of key derivation, which the desk must not pay per scan.
// Every value reaches SQL through a bound parameter; no SQL text in the
// program is ever built from typed or read text.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

// A failed database call. what() is for developers; message() is the
// sentence shown to the user.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, int code = 0);
    QString message() const { return message_; }
    // The engine's extended result code; 0 for failures of our own.
    int code() const { return code_; }
    // True when a unique index refused the write.
    bool isUniqueViolation() const;

private:
    QString message_;
    int code_;
};

// A value to bind or read: QVariant with a null state for SQL NULL.
// Bound: QString -> TEXT, integral types -> INTEGER, double -> REAL,
// QDate -> TEXT "yyyy-MM-dd", an invalid QVariant -> NULL.
using Value = QVariant;
using Values = QList<Value>;

class Connection;

class Statement {
public:
    Statement(Connection& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;

    // SQLite binds from 1; values are bound in order starting at parameter 1.
    Statement& bind(int index, const Value& value);
    Statement& bindAll(const Values& values);

    // Steps once: true while a row is current, false when done.
    bool step();
    // Steps to the end; for writes.
    void run();
    void reset();

    // Columns of the current row count from 0.
    int columnCount() const;
    QString columnName(int column) const;
    QString declaredType(int column) const;  // as written in CREATE TABLE, upper case
    bool isNull(int column) const;
    QString text(int column) const;  // NULL reads as the empty text
    qint64 int64(int column) const;
    Value value(int column) const;  // NULL reads as an invalid QVariant

    sqlite3_stmt* handle() const { return stmt_; }

private:
    Connection* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
public:
    enum class Mode {
        // Writes nothing: neither the file nor a write-ahead log left beside
        // it, which the engine copies into the file when the last connection
        // that may write closes, even one that went on to refuse the file.
        ReadOnly,
        // For the program's work. A file the program may not write is
        // refused, rather than opened for reading only and failing at the
        // first write.
        ReadWrite,
    };

    // Runs on a new connection once the key has proved right, before
    // anything is written; a check that throws refuses the file.
    using Check = std::function<void(Connection&)>;

    // Opens an existing keyed file (an empty file opens as an empty
    // database). Throws DbError with a user-facing reason when the file is
    // missing, is not a database, is damaged, the key is wrong, (ReadWrite)
    // it cannot be written, or beforeWriting refuses it. A file that is
    // refused here has not been written.
    static std::unique_ptr<Connection> open(const QString& path, const QString& key, Mode mode = Mode::ReadWrite,
                                            const Check& beforeWriting = {});

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Statement prepare(const QString& sql) { return Statement(*this, sql); }

    // Runs one statement with the given values to its end.
    void exec(const QString& sql, const Values& values = {});
    // First column of the first row, or an invalid QVariant when no row.
    Value scalar(const QString& sql, const Values& values = {});

    qint64 lastInsertId() const;
    int changes() const;

    // Copies the write-ahead log into the file and empties it. After a large
    // write (the purge) the log would otherwise keep its size on disk. Does
    // nothing while a list is still reading; never throws.
    void truncateJournal() noexcept;

    // Runs f inside BEGIN IMMEDIATE ... COMMIT; any exception rolls the whole
    // operation back and is passed on. Nested calls join the outer transaction.
    template <typename F>
    auto transaction(F&& f) -> decltype(f());

    sqlite3* handle() const { return db_; }
    QString path() const { return path_; }

    // Turns the engine's last error into a DbError.
    [[noreturn]] void fail(const QString& what) const;

private:
    Connection(sqlite3* db, QString path) : db_(db), path_(std::move(path)) { }
    void begin();
    void commit();
    void rollback() noexcept;

    sqlite3* db_;
    QString path_;
    int depth_ = 0;
    // After a damaged page the engine refuses further statements with a
    // bare "SQL logic error" as long as any reading is open; those failures
    // are the damage's too, and are told as such.
    mutable bool damaged_ = false;
};

template <typename F>
auto Connection::transaction(F&& f) -> decltype(f())
{
    if (depth_ > 0) {
        return f();
    }
    begin();
    ++depth_;
    try {
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            --depth_;
            commit();
        } else {
            auto result = f();
            --depth_;
            commit();
            return result;
        }
    } catch (...) {
        depth_ = 0;
        rollback();
        throw;
    }
}

// Text of a date as the program stores it: "yyyy-MM-dd".
QString storedDate(const QDate& date);
// Text of a date as the program shows it: 2015-6-14.
QString shownDate(const QDate& date);
// Parses a stored date ("yyyy-MM-dd", tolerating a time part); invalid when it is none.
QDate parseStoredDate(const QString& text);

// A text to bind: Null when it is empty, else the text as it stands. The
// imports store an empty cell so.
Value nullIfEmpty(const QString& text);

}  // namespace data
