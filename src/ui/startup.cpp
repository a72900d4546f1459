#include "ui/startup.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace startup {

QString setChinese(QApplication& app, const QString& programFilesDir)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // qtbase holds every text of Qt's own that the window shows: the
    // calendars' tooltips, the boxes' context menus, the dialogs' buttons.
    for (const QString& dir :
         {QDir(programFilesDir).filePath(u"translations"_s), QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(chinese, u"qtbase"_s, u"_"_s, dir)) {
            app.installTranslator(translator);
            return translator->filePath();
        }
        delete translator;
    }
    return {};
}

}  // namespace startup
