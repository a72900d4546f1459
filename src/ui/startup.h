// Start-up: language, the data folder, the settings, the one connection.
#pragma once

#include "data/settings.h"

#include <memory>

class QApplication;

namespace data {
class Connection;
}

namespace startup {

// Chinese locale and Qt's own Chinese translations, whatever the machine's
// locale, so that the calendars and standard texts speak Chinese.
void setChinese(QApplication& app);

struct Library {
    std::unique_ptr<data::Connection> db;
    data::Settings settings;
    QString dataDir;
};

// Reads the settings (copying the template on first start) and opens or
// creates the database, bringing its schema up to date. Throws data::DbError
// with a message naming the file and the reason; a file that does not open
// is left untouched.
Library openLibrary(const QString& dataDir, const QString& templateDir);

}  // namespace startup
