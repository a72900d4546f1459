// The program's command line: what to do before any window is made.
#pragma once

#include <QString>
#include <QStringList>

namespace command_line {

enum class Action {
    Run,      // start the window
    Help,     // print the usage on standard output and end
    Version,  // print the version on standard output and end
    Refuse,   // print `error` and the usage on standard error and end
};

struct Options {
    Action action = Action::Run;
    // --data-dir: the data folder, before QINGHE_DATA_DIR. Empty when not given.
    QString dataDir;
    // Why the line was refused, in a sentence.
    QString error;
    // What the GUI application gets: the program's name and Qt's own options
    // (-platform, -style, -session...), which keep working as in any Qt program.
    QStringList qtArguments;
};

// Reads the arguments, the program's name first. Options are read in order:
// the first --help or --version ends the reading, and so does the first
// argument that is not understood.
Options parse(const QStringList& arguments);

// The text of --help and --version.
QString usage();
QString version();

}  // namespace command_line
