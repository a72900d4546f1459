#include "data/library.h"

#include "data/database.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace data {

Library::Library() = default;
Library::Library(Library&&) noexcept = default;
Library& Library::operator=(Library&&) noexcept = default;
Library::~Library() = default;

namespace {

std::unique_ptr<QLockFile> lockDataFolder(const QString& dataDir)
{
    auto lock = std::make_unique<QLockFile>(QDir(dataDir).filePath(u"青禾文库.lock"_s));
    // The lock of a program that is still running never goes stale, however
    // long it runs; the lock of one that was killed is recognised by its
    // process number and taken over.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        return lock;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        throw DbError(u"青禾文库已经在运行，正在使用数据文件夹“%1”。请使用已经打开的那个窗口；"
                      u"两个程序同时使用一个图书室的数据会互相覆盖。本次启动没有做任何改动。"_s.arg(dataDir));
    }
    throw DbError(u"无法在数据文件夹“%1”中建立锁文件，请检查该文件夹的写入权限。"_s.arg(dataDir));
}

}  // namespace

Library openLibrary(const QString& dataDir, const QString& templateDir)
{
    Library library;
    library.lock = lockDataFolder(dataDir);
    library.dataDir = dataDir;
    library.settings = loadSettings(dataDir, templateDir);
    const QString path = QDir(dataDir).filePath(databaseFileName());
    const bool created = !QFile::exists(path);
    library.db = Connection::open(path, library.settings.password);
    ensureSchema(*library.db);
    if (created) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return library;
}

}  // namespace data
