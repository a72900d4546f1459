// 青禾文库: the desk program of a small school library.
#include "data/database.h"
#include "data/library.h"
#include "form1.h"
#include "ui/desktop.h"
#include "ui/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"青禾文库V1.5"_s);
    startup::setChinese(app);

    SystemDesktop desktop;
    data::Library library;
    try {
        library = data::openLibrary(data::dataDirectory(), QCoreApplication::applicationDirPath());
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
