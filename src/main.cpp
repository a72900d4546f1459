// 青禾文库: the desk program of a small school library.
#include "command_line.h"
#include "data/database.h"
#include "data/library.h"
#include "form1.h"
#include "ui/desktop.h"
#include "ui/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

void print(FILE* stream, const QString& text)
{
    fputs(text.toUtf8().constData(), stream);
}

// The arguments QApplication reads, kept alive as long as it lives.
struct QtArguments {
    explicit QtArguments(const QStringList& arguments)
    {
        for (const QString& argument : arguments) {
            bytes.push_back(argument.toLocal8Bit());
        }
        for (QByteArray& b : bytes) {
            pointers.push_back(b.data());
        }
        pointers.push_back(nullptr);
        count = int(bytes.size());
    }
    std::vector<QByteArray> bytes;
    std::vector<char*> pointers;
    int count = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();

    // Read before any GUI exists, so that --help and --version work on a
    // terminal without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const command_line::Options options = command_line::parse(arguments);
    switch (options.action) {
    case command_line::Action::Help: print(stdout, command_line::usage()); return 0;
    case command_line::Action::Version: print(stdout, command_line::version()); return 0;
    case command_line::Action::Refuse:
        print(stderr, u"qinghe: %1\n\n"_s.arg(options.error) + command_line::usage());
        return 2;
    case command_line::Action::Run: break;
    }

    QtArguments qtArguments(options.qtArguments);
    QApplication app(qtArguments.count, qtArguments.pointers.data());
    // The window system's name of the program (WM_CLASS on X11) is the
    // executable's, as the menu entry's StartupWMClass says; people read the
    // display name, which titles the messages shown before the window.
    QApplication::setApplicationName(u"qinghe"_s);
    QApplication::setApplicationDisplayName(u"青禾文库V1.5"_s);
    QApplication::setApplicationVersion(u"" QINGHE_VERSION ""_s);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(u"" QINGHE_APP_ID ""_s);
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString programFiles = data::programFilesDirectory(exeDir);
    startup::setChinese(app, programFiles);

    SystemDesktop desktop;
    data::Library library;
    try {
        library = data::openLibrary(data::dataDirectory(options.dataDir, exeDir), programFiles);
    } catch (const data::DbError& error) {
        desktop.message(nullptr, error.message());
        return 1;
    }
    for (const QString& notice : library.settings.notices) {
        desktop.message(nullptr, notice);
    }

    Form1 window(*library.db, desktop, library.dataDir, library.settings.pauseMs);
    window.adjustSize();
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
    window.show();

    // For the start-up benchmark: the time from start to the window shown.
    if (qEnvironmentVariableIsSet("QINGHE_REPORT_START")) {
        QTimer::singleShot(0, &app, [&] {
            fprintf(stderr, "window shown after %.1f ms\n", started.nsecsElapsed() / 1e6);
            if (qEnvironmentVariable("QINGHE_REPORT_START") == u"quit"_s) {
                QCoreApplication::quit();
            }
        });
    }
    return app.exec();
}
