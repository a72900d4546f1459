// Start-up: the language of the window.
#pragma once

class QApplication;
class QString;

namespace startup {

// Chinese locale and Qt's own Chinese translations, whatever the machine's
// locale, so that the calendars and standard texts speak Chinese. The
// translations come from the program's own files (programFilesDir/translations,
// installed with it) or else from Qt's translations folder. Returns the file
// loaded, empty when neither has one.
QString setChinese(QApplication& app, const QString& programFilesDir);

}  // namespace startup
