#include "data/database.h"

#include <QDate>
#include <QFile>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

using namespace Qt::StringLiterals;

namespace data {

DbError::DbError(const QString& message, int code)
    : std::runtime_error(message.toStdString()), message_(message), code_(code)
{
}

bool DbError::isUniqueViolation() const
{
    return code_ == SQLITE_CONSTRAINT_UNIQUE;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Connection& db, const QString& sql) : db_(&db)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &stmt_, nullptr) != SQLITE_OK) {
        db.fail(u"准备语句失败"_s);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) { }

Statement& Statement::bind(int index, const Value& value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::Bool: rc = sqlite3_bind_int64(stmt_, index, value.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(stmt_, index, value.toDouble()); break;
        case QMetaType::QDate: {
            const QByteArray text = storedDate(value.toDate()).toUtf8();
            rc = sqlite3_bind_text(stmt_, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt_, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK) {
        db_->fail(u"绑定参数失败"_s);
    }
    return *this;
}

Statement& Statement::bindAll(const Values& values)
{
    for (int i = 0; i < values.size(); ++i) {
        bind(i + 1, values[i]);
    }
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    db_->fail(u"执行语句失败"_s);
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

QString Statement::declaredType(int column) const
{
    const char* type = sqlite3_column_decltype(stmt_, column);
    return type ? QString::fromUtf8(type).toUpper() : QString();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QString Statement::text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString();
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

Value Statement::value(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(stmt_, column));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, column);
    default: return text(column);
    }
}

// --------------------------------------------------------------- Connection

namespace {

QString openFailureReason(int rc, const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        if (file.read(16) == QByteArray("SQLite format 3\0", 16)) {
            return u"这是一个未加密的数据库，不是本程序的数据库文件"_s;
        }
    }
    switch (rc) {
    case SQLITE_NOTADB: return u"密码不正确，或者文件不是本程序的数据库、已经损坏"_s;
    case SQLITE_CORRUPT: return u"文件已经损坏，请用备份的副本替换它"_s;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY: return u"文件无法打开或没有读写权限"_s;
    default: return QString::fromUtf8(sqlite3_errstr(rc));
    }
}

}  // namespace

std::unique_ptr<Connection> Connection::open(const QString& path, const QString& key, Mode mode,
                                             const Check& beforeWriting)
{
    sqlite3* db = nullptr;
    const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    auto refuse = [&](int code, const QString& reason = {}) -> std::unique_ptr<Connection> {
        const QString why = reason.isEmpty() ? openFailureReason(code, path) : reason;
        sqlite3_close(db);
        throw DbError(u"无法打开数据库文件“%1”：%2。"_s.arg(path, why), code);
    };
    if (rc != SQLITE_OK) {
        return refuse(rc);
    }
    // Asked to write a file it may not write, the engine quietly opens it for
    // reading; the program would then fail at its first lend.
    if (mode == Mode::ReadWrite && sqlite3_db_readonly(db, "main") == 1) {
        return refuse(SQLITE_READONLY, u"文件只能读取、不能写入，请检查该文件的写入权限"_s);
    }
    const QByteArray keyBytes = key.toUtf8();
    rc = sqlite3_key(db, keyBytes.constData(), int(keyBytes.size()));
    if (rc != SQLITE_OK) {
        return refuse(rc);
    }
    // The first read decides whether the key fits the file. Nothing is
    // written before this succeeds, so a refused file stays as it was.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return refuse(rc);
    }
    sqlite3_extended_result_codes(db, 1);
    std::unique_ptr<Connection> connection(new Connection(db, path));
    if (beforeWriting) {
        beforeWriting(*connection);  // a refusal closes the connection, nothing written
    }
    if (mode == Mode::ReadOnly) {
        return connection;
    }
    sqlite3_busy_timeout(db, 2000);
    // A write-ahead log with full syncs: every lend and return is on disk
    // when it returns, at a third of the syncs of a rollback journal. Set
    // only once the key has proved right and the file has passed its check,
    // so a refused file stays untouched.
    // Every page read is decrypted: a 32 MiB page cache keeps a library's
    // catalogue in memory, so counting or listing it twice costs once.
    // Whenever the log starts over it is cut back to 4 MiB, so one large
    // write does not leave a large file behind for good.
    rc = sqlite3_exec(db,
                      "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA cache_size = -32768; "
                      "PRAGMA journal_size_limit = 4194304",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        connection->fail(u"无法打开数据库文件“%1”"_s.arg(path));
    }
    return connection;
}

Connection::~Connection()
{
    sqlite3_close_v2(db_);
}

namespace {

const QString kDamaged = u"数据库文件已经损坏，请退出程序，用备份的副本替换它。"_s;

// What a librarian can do about the failures one meets at the desk. The
// engine's own words stay in the details, for whoever is asked to help.
QString adviceFor(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return u"数据库文件正被另一个程序使用，请稍候再试。"_s;
    case SQLITE_FULL: return u"磁盘已满，请腾出磁盘空间后再试。"_s;
    case SQLITE_READONLY: return u"数据库文件只能读取、不能写入，请检查该文件及其所在文件夹的写入权限。"_s;
    case SQLITE_IOERR: return u"读写数据库文件时出错，请检查磁盘或存储设备是否正常。"_s;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return kDamaged;
    case SQLITE_CANTOPEN: return u"无法打开数据库文件，请检查文件是否还在、是否有读写权限。"_s;
    default: return {};
    }
}

}  // namespace

void Connection::fail(const QString& what) const
{
    const int code = sqlite3_extended_errcode(db_);
    const char* engine = sqlite3_errmsg(db_);
    const QString details = u"%1：%2"_s.arg(what, QString::fromUtf8(engine));
    QString advice = adviceFor(code);
    if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB) {
        damaged_ = true;
    } else if (damaged_ && code == SQLITE_ERROR && qstrcmp(engine, sqlite3_errstr(SQLITE_ERROR)) == 0) {
        // The engine's bare "SQL logic error" names no statement of ours: it
        // is the damaged page, still in the way.
        advice = kDamaged;
    }
    throw DbError(advice.isEmpty() ? details : u"%1\n（详细信息：%2）"_s.arg(advice, details), code);
}

void Connection::exec(const QString& sql, const Values& values)
{
    Statement statement(*this, sql);
    statement.bindAll(values);
    statement.run();
}

Value Connection::scalar(const QString& sql, const Values& values)
{
    Statement statement(*this, sql);
    statement.bindAll(values);
    return statement.step() ? statement.value(0) : Value();
}

qint64 Connection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const
{
    return sqlite3_changes(db_);
}

void Connection::truncateJournal() noexcept
{
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void Connection::begin()
{
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(u"开始事务失败"_s);
    }
}

void Connection::commit()
{
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(u"提交事务失败"_s);
    }
}

void Connection::rollback() noexcept
{
    if (!sqlite3_get_autocommit(db_)) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

// -------------------------------------------------------------------- dates

QString storedDate(const QDate& date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

QString shownDate(const QDate& date)
{
    return date.isValid() ? date.toString(u"yyyy-M-d"_s) : QString();
}

QDate parseStoredDate(const QString& text)
{
    return QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
}

Value nullIfEmpty(const QString& text)
{
    return text.isEmpty() ? Value() : Value(text);
}

}  // namespace data
