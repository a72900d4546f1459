#include "data/library.h"

#include "data/database.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace data {

Library::Library() = default;
Library::Library(Library&&) noexcept = default;
Library& Library::operator=(Library&&) noexcept = default;
Library::~Library() = default;

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The files the engine keeps beside a database while it works on it: the
// write-ahead log and its index.
QStringList companionsOf(const QString& path)
{
    return {path + u"-wal"_s, path + u"-shm"_s};
}

// QLockFile takes no permissions: the lock is made while the process makes
// files readable and writable by their owner alone, whatever the user's
// umask says.
bool tryLockOwnerOnly(QLockFile& lock)
{
#ifdef Q_OS_UNIX
    const mode_t old = ::umask(077);
    const bool locked = lock.tryLock(0);
    ::umask(old);
    return locked;
#else
    return lock.tryLock(0);
#endif
}

std::unique_ptr<QLockFile> lockDataFolder(const QString& dataDir)
{
    auto lock = std::make_unique<QLockFile>(QDir(dataDir).filePath(u"青禾文库.lock"_s));
    // The lock of a program that is still running never goes stale, however
    // long it runs; the lock of one that was killed is recognised by its
    // process number and taken over.
    lock->setStaleLockTime(0);
    if (tryLockOwnerOnly(*lock)) {
        return lock;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        throw DbError(u"青禾文库已经在运行，正在使用数据文件夹“%1”。请使用已经打开的那个窗口；"
                      u"两个程序同时使用一个图书室的数据会互相覆盖。本次启动没有做任何改动。"_s.arg(dataDir));
    }
    throw DbError(u"无法在数据文件夹“%1”中建立锁文件，请检查该文件夹的写入权限。"_s.arg(dataDir));
}

// Makes a rename in `dir` last through a power cut.
void syncFolder(const QString& dir)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(dir);
#endif
}

// A file being built, and whatever the engine kept beside it: its log and
// index, or the rollback journal of its first write.
void removeBuilding(const QString& path)
{
    for (const QString& file : QStringList {path, path + u"-journal"_s} + companionsOf(path)) {
        QFile::remove(file);
    }
}

// A new library is built under another name, owner-only from its first
// byte, and moved to its place once its tables are committed: whenever the
// program is stopped, a file at the library's path is a whole library.
void createLibrary(const QString& path, const QString& key)
{
    const QString building = path + u".new"_s;
    // What a first start that was stopped left behind; the folder's lock
    // says that no other program is building it now.
    removeBuilding(building);
    auto cannotCreate = [&](const QString& reason) {
        removeBuilding(building);
        return DbError(u"无法建立数据库文件“%1”。\n原因：%2"_s.arg(path, reason));
    };
    {
        QFile file(building);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
            throw cannotCreate(file.errorString());
        }
    }
    try {
        // The engine gives its log and index the permissions of the file.
        auto db = Connection::open(building, key);
        ensureSchema(*db);
    } catch (const DbError& error) {
        throw cannotCreate(error.message());
    }
    // Closing copied the log into the file and removed it: a log does not
    // follow its file to another name. The file keeps its write-ahead mode,
    // so opening it in its place has no journal mode to switch: no write that
    // a stop could leave half done beside a file at the library's path.
    if (QFileInfo::exists(building + u"-wal"_s)) {
        throw cannotCreate(u"新建的表未能从日志写入文件"_s);
    }
    if (!QFile::rename(building, path)) {
        throw cannotCreate(u"新建的文件“%1”无法改名"_s.arg(building));
    }
    syncFolder(QFileInfo(path).absolutePath());
}

// An existing file is checked before anything is written to it, so that a
// file that is refused stays byte for byte as it was. The engine copies a
// write-ahead log left beside the file (by a program that was stopped) into
// it when the last connection that may write closes, even one that refused
// the file: with a log left, the check runs on a read-only connection first.
// Without one, the connection opened for writing writes nothing before its
// check has passed, and the start pays for one key derivation, not two.
std::unique_ptr<Connection> openExisting(const QString& path, const QString& key, bool ownerOnlySettings)
{
    QStringList absent;
    for (const QString& companion : companionsOf(path)) {
        if (!QFileInfo::exists(companion)) {
            absent << companion;
        }
    }
    try {
        const bool logLeft = !absent.contains(path + u"-wal"_s);
        if (logLeft) {
            Connection::open(path, key, Connection::Mode::ReadOnly, checkFile);
        }
        auto db = Connection::open(path, key, Connection::Mode::ReadWrite,
                                   logLeft ? Connection::Check() : Connection::Check(checkFile));
        ensureSchema(*db);
        // A file that an earlier start left readable by others: with the
        // password readable by its owner alone, nobody else has a use for it.
        if (ownerOnlySettings) {
            for (const QString& file : QStringList {path} + companionsOf(path)) {
                if (QFileInfo::exists(file) && (QFile::permissions(file) & kOthers)) {
                    QFile::setPermissions(file, QFile::permissions(file) & ~kOthers);
                }
            }
        }
        return db;
    } catch (const DbError&) {
        // Even a read-only look at a file in write-ahead mode leaves an empty
        // log and its index behind; what was not there before goes again.
        // A log that holds anything is never removed.
        for (const QString& companion : absent) {
            if (QFileInfo(companion).size() == 0 || companion.endsWith(u"-shm"_s)) {
                QFile::remove(companion);
            }
        }
        throw;
    }
}

}  // namespace

Library openLibrary(const QString& dataDir, const QString& templateDir)
{
    Library library;
    library.lock = lockDataFolder(dataDir);
    library.dataDir = dataDir;
    library.settings = loadSettings(dataDir, templateDir);
    const QString path = QDir(dataDir).filePath(databaseFileName());
    const QFileInfo file(path);
    // A link that leads nowhere is not an absent library either.
    if (file.exists() || file.isSymLink()) {
        const QString settings = QDir(dataDir).filePath(settingsFileName());
        library.db = openExisting(path, library.settings.password, !(QFile::permissions(settings) & kOthers));
    } else {
        createLibrary(path, library.settings.password);
        library.db = Connection::open(path, library.settings.password);
    }
    return library;
}

}  // namespace data
