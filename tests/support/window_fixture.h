// The fixture of the window tests: a fresh library, and the real Form1 on it
// with a scripted desktop and no pause.
#pragma once

#include "books/book_page.h"
#include "circulation/lending_page.h"
#include "form1.h"
#include "library_fixture.h"
#include "queries/query_page.h"
#include "readers/reader_page.h"
#include "scripted_desktop.h"
#include "typing.h"
#include "ui/grid.h"
#include "ui/progress_panel.h"

// The widgets the tests look at, so that each test need not list them.
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace testing {

class WindowFixture {
public:
    WindowFixture();
    // The window on the library that `before` leaves in the data folder.
    explicit WindowFixture(const BeforeOpening& before);
    ~WindowFixture();

    Form1& form() { return *form_; }
    books::BookPage& books() { return form_->bookPage(); }
    readers::ReaderPage& readers() { return form_->readerPage(); }
    circulation::LendingPage& desk() { return form_->lendingPage(); }
    queries::QueryPage& queries() { return form_->queryPage(); }

    data::Connection& db() { return library_.db(); }
    data::Library& library() { return library_.library(); }
    ScriptedDesktop& desktop() { return desktop_; }
    Seeder& seed() { return library_.seed(); }
    QString dataDir() const { return library_.dataDir(); }

private:
    LibraryFixture library_;
    ScriptedDesktop desktop_;
    std::unique_ptr<Form1> form_;
};

}  // namespace testing
