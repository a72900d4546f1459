// Reader page: add, modify, clear, pick, duplicate-card check.
//
// The handlers read the boxes and the grid, call the register's functions
// for the database work and show the result; each write is one transaction.
#include "data/database.h"
#include "data/datacontrol.h"
#include "readers/reader_register.h"
#include "ui/desktop.h"
#include "ui/form1.h"
#include "ui/grid.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Same rule text as on the reader page; the check below compares the card's length with
// readers::kCardLength.
const QString kCardLengthRule = u"阅览证号只允许为5位数！"_s;
const QString kCopiesOut = u" 还有所借书藉没有归还，先进行归还完毕才可以修改阅览号！"_s;
const QString kClearQuestion = u"警告：此按钮的作用为清空用户数据，请确认是否真的需要清空用户数据？"_s;
// An empty register has no picked reader to change.
const QString kNobodyToChange = u"借阅人员名单中没有人员，无法修改！"_s;

QString duplicateMessage(const QString& holder)
{
    return u"输入的阅览证号与数据库中 "_s + holder + u"  的阅览证号重名，新输入的阅览证号需重新输入！"_s;
}

}  // namespace

// Form1's copy of the duplicate check; exceptId stays 0, so every stored reader counts, and holder
// is written only when a name is found.
QString Form1::检测阅览证重名(const QString& card, QString* holder)
{
    const std::optional<QString> name = readers::cardHolder(db(), card);
    if (!name) {
        return u"无重名"_s;
    }
    if (holder) {
        *holder = *name;
    }
    return u"有重名"_s;
}

namespace {

// The name comes from Text5 and the card from Text4, in ReaderFields' order; the address keeps its
// line breaks.
readers::ReaderFields boxFields(const Form1& form)
{
    return {form.Text5->text(), form.Text4->text(), form.Text6->text(), form.Text7->text(), form.Text8->toPlainText()};
}

}  // namespace

void Form1::Command3_Click()
{
    // size() counts UTF-16 units, so the card must have exactly kCardLength of them before any
    // database work.
    if (Text4->text().size() != readers::kCardLength) {
        desktop().message(this, kCardLengthRule);
        return;
    }
    readers::Outcome outcome;
    // A false from guarded ends the handler before any outcome is read, with the boxes as typed.
    if (!guarded([&] { outcome = readers::addReader(db(), boxFields(*this)); })) {
        return;
    }
    // addReader gives only Done or Duplicate, so past this check the reader is stored.
    if (outcome.kind == readers::Outcome::Duplicate) {
        desktop().message(this, duplicateMessage(outcome.holder));
        return;
    }
    停顿();
    // The refresh result is ignored: the boxes clear even when the list could not be reloaded,
    // since the reader is already stored.
    guarded([&] { MSHFlexGrid3->refresh(); });
    Text4->clear();
    Text5->clear();
    Text6->clear();
    Text7->clear();
    Text8->clear();
    Text5->setFocus();
}

void Form1::Command4_Click()
{
    const int row = MSHFlexGrid3->Row();
    // Column 1 of the current row is the old card, and column 0 below is its 序号; row 0 is the
    // header, which gives an empty card and no number.
    const QString oldCard = row > 0 ? MSHFlexGrid3->TextMatrix(row, 1) : QString();
    if (Text4->text().size() != readers::kCardLength) {
        desktop().message(this, kCardLengthRule);
        return;
    }
    bool numbered = false;
    const qint64 number = row > 0 ? MSHFlexGrid3->TextMatrix(row, 0).toLongLong(&numbered) : 0;
    if (!numbered) {
        desktop().message(this, kNobodyToChange);
        return;
    }
    readers::Outcome outcome;
    if (!guarded([&] { outcome = readers::changeReader(db(), number, oldCard, boxFields(*this)); })) {
        return;
    }
    // Every outcome but Done ends the handler without 停顿 and the refresh that follow a change.
    switch (outcome.kind) {
    case readers::Outcome::Duplicate: desktop().message(this, duplicateMessage(outcome.holder)); return;
    case readers::Outcome::HoldsCopies: desktop().message(this, oldCard + kCopiesOut); return;
    case readers::Outcome::NotFound:
        // The grid no longer matches the register: show the register as it is.
        guarded([&] { MSHFlexGrid3->refresh(); });
        return;
    case readers::Outcome::Done: break;
    }
    停顿();
    guarded([&] { MSHFlexGrid3->refresh(); });
    if (MSHFlexGrid3->Row() > 0) {
        MSHFlexGrid3->highlightCurrentRow();
    }
}

void Form1::Command6_Click()
{
    if (!desktop().ask(this, kClearQuestion)) {
        return;
    }
    bool cleared = false;
    // The OR short-circuits: a failed clear stops at guarded, and an already empty register, for
    // which clearRegister gives false, stops without 停顿 or a refresh.
    if (!guarded([&] { cleared = readers::clearRegister(db()); }) || !cleared) {
        return;
    }
    停顿();
    guarded([&] { MSHFlexGrid3->refresh(); });
}

void Form1::MSHFlexGrid3_Click()
{
    // Reloading first makes the boxes show the register's current values; a failed reload leaves
    // them untouched.
    if (!guarded([&] { MSHFlexGrid3->refresh(); })) {
        return;
    }
    const int row = MSHFlexGrid3->Row();
    if (row < 1) {
        return;
    }
    Text4->setText(MSHFlexGrid3->TextMatrix(row, 1));
    Text5->setText(MSHFlexGrid3->TextMatrix(row, 2));
    Text6->setText(MSHFlexGrid3->TextMatrix(row, 3));
    Text7->setText(MSHFlexGrid3->TextMatrix(row, 4));
    Text8->setPlainText(MSHFlexGrid3->TextMatrix(row, 5));
    MSHFlexGrid3->highlightCurrentRow();
}

namespace {

// Widgets other than the two box types pass through unselected.
void selectWhole(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->selectAll();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(box)) {
        text->selectAll();
    }
}

}  // namespace

void Form1::ReaderBox_GotFocus(QWidget* box)
{
    selectWhole(box);
    // A click that brings the focus places the caret once the press reaches
    // the box, which would undo the selection; select again after it.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        // The QPointer drops the deferred selection if the box is gone, and hasFocus drops it if
        // the focus has moved on.
        QTimer::singleShot(0, box, [guard = QPointer<QWidget>(box)] {
            if (guard && guard->hasFocus()) {
                selectWhole(guard);
            }
        });
    }
}
