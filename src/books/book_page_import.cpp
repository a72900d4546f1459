// The book page's import: the instructions panel and its button, which reads
// 书籍批量录入.xls, asks with the number of copies and adds them all in one
// transaction.
#include "books/book_page.h"

#include "books/book_import.h"
#include "data/database.h"
#include "data/settings.h"
#include "ui/grid.h"
#include "ui/page_context.h"
#include "workbooks/import_file.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace books {

namespace {

// The import has committed; only the list is behind. Importing the file
// again would add every copy a second time.
const QString kImportedListBehind = u"书籍已经全部导入图书目录（请勿重复导入），但图书列表未能刷新。"_s;

}  // namespace

void BookPage::attachImportPanel(QGroupBox* panel, QLabel* text, QPushButton* ok)
{
    Frame18 = panel;
    Label38 = text;
    Command19 = ok;
    Label38->setText(importInstructions(ctx_.dataDir()));
    connect(Command19, &QPushButton::clicked, this, &BookPage::Command19_Click);
}

void BookPage::Command12_Click()
{
    Frame18->show();
}

void BookPage::Command19_Click()
{
    Frame18->hide();
    // Reading a long file holds the window's thread: the panel leaves the
    // screen before that, not after.
    if (QWidget* under = Frame18->parentWidget()) {
        under->repaint(Frame18->geometry());
    }

    const BookImport checked = checkBookImport(ctx_.dataDir());
    if (!checked.ok()) {
        ctx_.message(checked.refusal);
        return;
    }
    if (!ctx_.ask(checked.question())) {
        return;
    }

    // A database failure is told as the import's own: every copy written so
    // far has been taken back with the transaction.
    QString failed;
    const auto written = ctx_.writeThenRefresh(
        MSHFlexGrid1,
        [&] {
            try {
                writeBookImport(ctx_.db(), checked, QDate::currentDate());
                return true;
            } catch (const data::DbError& error) {
                failed = workbooks::importWriteFailed(data::bookImportFileName(), error.message());
                return false;
            }
        },
        [&] { refreshList(); }, kImportedListBehind);
    if (!failed.isEmpty()) {
        ctx_.message(failed);
        return;
    }
    if (written != ui::PageContext::Written::Done) {
        return;
    }
    // The list runs newest first: row 1 holds the last copy imported.
    if (MSHFlexGrid1->Row() > 0) {
        selectRow(1);
    }
    Text1[0]->setFocus();
}

}  // namespace books
