// Where the library's files live and what the settings file says.
#pragma once

#include <QString>
#include <QStringList>

namespace data {

// File names inside the data folder. The export workbook's name belongs to
// the export (workbooks::kExportWorkbookName).
QString databaseFileName();      // 青禾文库.db
QString settingsFileName();      // 青禾文库.ini
QString bookImportFileName();    // 书籍批量录入.xls
QString readerImportFileName();  // 借阅人员批量录入.xls

// The folder of the program's own files (the settings template, the
// translations): <exeDir>/../share/qinghe when the program is installed in a
// prefix layout (/usr/bin/qinghe beside /usr/share/qinghe), else exeDir itself,
// as in the build tree.
QString programFilesDirectory(const QString& exeDir);

// The data folder: `chosen` (given on the command line) when not empty; else
// QINGHE_DATA_DIR when set; else the executable's folder (exeDir) for a
// program that runs from its build tree and may write there; else, for an
// installed program, qinghe in the user's data folder ($XDG_DATA_HOME,
// ~/.local/share), the same folder ./run uses. An installed program never
// writes beside its executable, even as root. The folder is created when
// missing.
QString dataDirectory(const QString& chosen, const QString& exeDir);

struct Settings {
    QString password;    // never logged or shown
    int pauseMs = 1000;  // the pause after a write, before the grid refreshes
    // What the user is told at start about values that were not taken, and
    // what stands in their place.
    QStringList notices;
};

// The longest pause a setting may ask for: a longer one would leave the
// window frozen after every scan.
inline constexpr int kLongestPauseMs = 10000;

// Reads 青禾文库.ini in dataDir. On first start the template that is
// installed beside the executable (templateDir) is copied there first, with
// owner-only permissions. Throws data::DbError with a user-facing message
// when neither exists or the file names no password. A pause that is not a
// whole number from 0 to kLongestPauseMs is named in `notices`, and the
// default used.
Settings loadSettings(const QString& dataDir, const QString& templateDir);

}  // namespace data
