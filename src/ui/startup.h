// Start-up: the language of the window.
#pragma once

class QApplication;

namespace startup {

// Chinese locale and Qt's own Chinese translations, whatever the machine's
// locale, so that the calendars and standard texts speak Chinese.
void setChinese(QApplication& app);

}  // namespace startup
