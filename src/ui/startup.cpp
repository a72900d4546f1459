#include "ui/startup.h"

#include <QApplication>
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

}  // namespace startup
