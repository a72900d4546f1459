/*
 * Opens the real Form1 on a LibraryFixture's library with the scripted desktop and shows it.
 */
#include "window_fixture.h"

#include <QTest>

namespace testing {

WindowFixture::WindowFixture() : WindowFixture(BeforeOpening()) { }

WindowFixture::WindowFixture(const BeforeOpening& before) : library_(before)
{
    form_ = std::make_unique<Form1>(db(), desktop_, dataDir(), 0);
    form_->show();
    form_->activateWindow();
    // A window that does not become active gives only a warning; the test goes on.
    if (!QTest::qWaitForWindowActive(form_.get())) {
        qWarning("the window did not become active");
    }
}

WindowFixture::~WindowFixture()
{
    // The window goes first, while the desktop and the library it uses still exist.
    form_.reset();
}

}  // namespace testing
