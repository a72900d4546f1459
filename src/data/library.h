// The library on disk: the data folder's lock, the settings and the one
// connection to the database, opened together at start.
#pragma once

#include "data/settings.h"

#include <memory>

class QLockFile;

namespace data {

class Connection;

struct Library {
    Library();
    Library(Library&&) noexcept;
    Library& operator=(Library&&) noexcept;
    ~Library();

    // Held while the program runs: one program per data folder. Declared
    // first, so that it is let go of after the connection has closed.
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<data::Connection> db;
    data::Settings settings;
    QString dataDir;
};

// Takes the data folder's lock, reads the settings (copying the template on
// first start) and opens or creates the database, bringing its schema up to
// date. Throws data::DbError with a message naming the file and the reason;
// a file that does not open is left untouched. A second program on the same
// folder is refused before it reads or writes anything there: two programs
// on one library would overwrite each other's work.
Library openLibrary(const QString& dataDir, const QString& templateDir);

}  // namespace data
