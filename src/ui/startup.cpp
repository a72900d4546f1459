#include "ui/startup.h"

#include "data/database.h"
#include "data/schema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace startup {

void setChinese(QApplication& app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QString path = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& name : {u"qtbase"_s, u"qt"_s}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(chinese, name, u"_"_s, path)) {
            app.installTranslator(translator);
        } else {
            delete translator;
        }
    }
}

Library openLibrary(const QString& dataDir, const QString& templateDir)
{
    Library library;
    library.dataDir = dataDir;
    library.settings = data::loadSettings(dataDir, templateDir);
    const QString path = QDir(dataDir).filePath(data::databaseFileName());
    const bool created = !QFile::exists(path);
    library.db = data::Connection::open(path, library.settings.password);
    data::ensureSchema(*library.db);
    if (created) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return library;
}

}  // namespace startup
