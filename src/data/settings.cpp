#include "data/settings.h"

#include "data/database.h"

#include <QCoreApplication>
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
QString exportFileName()
{
    return u"导出查询结果.xls"_s;
}

QString dataDirectory()
{
    QString dir = qEnvironmentVariable("QINGHE_DATA_DIR");
    if (dir.isEmpty()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        const QFileInfo info(exeDir);
        dir = info.isWritable() ? exeDir : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

Settings loadSettings(const QString& dataDir, const QString& templateDir)
{
    const QString path = QDir(dataDir).filePath(settingsFileName());
    if (!QFile::exists(path)) {
        const QString templatePath = QDir(templateDir).filePath(settingsFileName());
        if (!QFile::copy(templatePath, path)) {
            throw DbError(u"找不到设置文件“%1”，也无法从“%2”复制。"_s.arg(path, templatePath));
        }
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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
    bool ok = false;
    const int pause = ini.value(u"desk/pauseMs"_s, 1000).toInt(&ok);
    settings.pauseMs = ok && pause >= 0 ? pause : 1000;
    return settings;
}

}  // namespace data
