/*
 * Carries out the program's desktop actions through Qt: a blocking pause, modal plain-text message
 * and yes/no boxes, quitting the event loop, and opening a file with the system's handler.
 */
#include "ui/desktop.h"

#include <QGuiApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QUrl>

using namespace Qt::StringLiterals;

// Blocks the calling thread; zero or a negative value does nothing.
void Desktop::pause(int ms)
{
    if (ms > 0) {
        QThread::msleep(ulong(ms));
    }
}

namespace {

// No title of its own: the window system shows the application's name.
QMessageBox* makeBox(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(parent);
    // Each caller owns the box through a unique_ptr, so Qt must not delete it on close as well.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowTitle(parent ? parent->window()->windowTitle() : QGuiApplication::applicationDisplayName());
    box->setIcon(QMessageBox::NoIcon);
    box->setText(text);
    // Markup in the text is shown as it stands.
    box->setTextFormat(Qt::PlainText);
    return box;
}

}  // namespace

void SystemDesktop::message(QWidget* parent, const QString& text)
{
    std::unique_ptr<QMessageBox> box(makeBox(parent, text));
    QPushButton* ok = box->addButton(u"确定"_s, QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    // Escape or closing the window also counts as OK.
    box->setEscapeButton(ok);
    box->exec();
}

bool SystemDesktop::ask(QWidget* parent, const QString& text)
{
    std::unique_ptr<QMessageBox> box(makeBox(parent, text));
    QPushButton* yes = box->addButton(u"是"_s, QMessageBox::YesRole);
    QPushButton* no = box->addButton(u"否"_s, QMessageBox::NoRole);
    box->setDefaultButton(yes);
    // Escape or closing counts as No; ask returns true only when Yes is clicked.
    box->setEscapeButton(no);
    box->exec();
    return box->clickedButton() == yes;
}

void SystemDesktop::endProgram()
{
    // Only asks the event loop to return; code after this call still runs until control gets back
    // to the loop.
    QCoreApplication::exit(0);
}

bool SystemDesktop::showWorkbook(const QString& path)
{
    // Returns false when the system cannot open the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
