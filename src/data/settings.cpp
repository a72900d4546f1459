/*
 * Names the library's files, picks the program and data folders, and reads the settings file. If
 * the data folder has no settings file, loadSettings copies the template there first. It then
 * reads the password, which must not be empty, and the desk pause. A bad pause is reported in
 * notices and the default is kept; a missing file or password throws DbError with a message for
 * the user.
 */
#include "data/settings.h"

#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace data {

QString databaseFileName()
{
    return u"青禾文库.db"_s;
}
QString settingsFileName()
{
    return u"青禾文库.ini"_s;
}
QString bookImportFileName()
{
    return u"书籍批量录入.xls"_s;
}
QString readerImportFileName()
{
    return u"借阅人员批量录入.xls"_s;
}

QString programFilesDirectory(const QString& exeDir)
{
    // A settings file under ../share/qinghe marks the installed layout; without one, the
    // executable's folder serves.
    const QString installed = QDir(exeDir).absoluteFilePath(u"../share/qinghe"_s);
    if (QFileInfo::exists(QDir(installed).filePath(settingsFileName()))) {
        return QDir::cleanPath(installed);
    }
    return exeDir;
}

QString dataDirectory(const QString& chosen, const QString& exeDir)
{
    QString dir = chosen.isEmpty() ? qEnvironmentVariable("QINGHE_DATA_DIR") : chosen;
    if (dir.isEmpty()) {
        // An installed layout returns a folder other than exeDir, so the program uses the user's
        // data folder even when exeDir is writable.
        const bool installed = programFilesDirectory(exeDir) != exeDir;
        if (!installed && QFileInfo(exeDir).isWritable()) {
            dir = exeDir;
        } else {
            dir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(u"qinghe"_s);
        }
    }
    // The folder is made here, before the lock or settings file in it is opened.
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

namespace {

// The settings hold the database password: the copy is readable by its owner
// alone from its first byte, so no other user of the machine can catch it
// while it is being written.
void copyTemplate(const QString& templatePath, const QString& path)
{
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly)) {
        throw DbError(u"找不到设置文件“%1”，也无法从“%2”复制：%3。"_s.arg(path, templatePath, source.errorString()));
    }
    const QByteArray bytes = source.readAll();
    QFile target(path);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // NewOnly refuses a file that already exists, so one that appeared after loadSettings checked
    // is never overwritten.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) {
        throw DbError(u"无法创建设置文件“%1”：%2。"_s.arg(path, target.errorString()));
    }
    // The error text is read before close() so that it names the write's failure; a partial copy
    // is removed so that the next start copies again.
    const bool written = target.write(bytes) == bytes.size() && target.flush();
    const QString error = target.errorString();
    target.close();
    if (!written) {
        QFile::remove(path);
        throw DbError(u"无法写入设置文件“%1”：%2。"_s.arg(path, error));
    }
    // A file system that keeps no Unix permissions (a USB stick) would leave
    // the password open to every user: say so rather than carry on.
    if ((QFile::permissions(path) & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0) {
        // Any permission bit beyond the owner's read and write counts, whether for group, others
        // or the owner's execute.
        QFile::remove(path);
        throw DbError(u"无法把设置文件“%1”设为仅本人可读写，文件中的数据库密码会被其他用户看到。"
                      u"请把数据文件夹放在支持文件权限的磁盘上。"_s.arg(path));
    }
}

}  // namespace

Settings loadSettings(const QString& dataDir, const QString& templateDir)
{
    const QString path = QDir(dataDir).filePath(settingsFileName());
    if (!QFile::exists(path)) {
        copyTemplate(QDir(templateDir).filePath(settingsFileName()), path);
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        throw DbError(u"设置文件“%1”无法读取。"_s.arg(path));
    }
    Settings settings;
    settings.password = ini.value(u"database/password"_s).toString();
    if (settings.password.isEmpty()) {
        throw DbError(u"设置文件“%1”中没有数据库密码（[database] password）。"_s.arg(path));
    }
    const QVariant pause = ini.value(u"desk/pauseMs"_s);
    if (pause.isValid()) {
        // A value with a comma reads as a list.
        const QString text = pause.toStringList().join(u","_s);
        bool ok = false;
        // Example: pauseMs=1,5 reads as the list [1, 5] and joins back to "1,5", which toInt
        // refuses. trimmed() lets " 500 " pass.
        const int ms = text.trimmed().toInt(&ok);
        if (ok && ms >= 0 && ms <= kLongestPauseMs) {
            settings.pauseMs = ms;
        } else {
            // settings.pauseMs still holds its default here, so the notice names 1000 as the pause
            // used.
            settings.notices << u"设置文件“%1”中 [desk] 的停顿时间 pauseMs=%2 不是 0 到 %3 之间的毫秒数，"
                                u"本次按默认的 %4 毫秒停顿。请改正设置文件。"_s.arg(
                                    path, text, QString::number(kLongestPauseMs), QString::number(settings.pauseMs));
        }
    }
    return settings;
}

}  // namespace data
