/*
 * Builds the reader page's controls and handles its buttons, the grid pick and the entry boxes'
 * focus. The grid reads the register through Adodc3 with sql::readerList. A pick copies the
 * current row's six columns into the boxes, and modify takes the reader's 序号 and old card from
 * that same row. Add, modify and clear each hand their database call to ctx_.writeThenRefresh,
 * together with a list refresh and the message for a write that committed but whose refresh
 * failed. Each then acts on the returned Written value and the register's Outcome.
 */
#include "readers/reader_page.h"

#include "data/codes.h"
#include "data/database.h"
#include "data/datacontrol.h"
#include "readers/reader_export.h"
#include "readers/reader_register.h"
#include "ui/export_procedure.h"
#include "ui/grid.h"
#include "ui/page_context.h"
#include "ui/widgets.h"

#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;
using ui::twips;

namespace readers {

namespace {

const QString kCardLengthRule = u"阅览证号只允许为5位数！"_s;
// Appended to the old card taken from the grid, so the message opens with the card that still has
// copies out.
const QString kCopiesOut = u" 还有所借书藉没有归还，先进行归还完毕才可以修改阅览号！"_s;
const QString kClearQuestion = u"警告：此按钮的作用为清空用户数据，请确认是否真的需要清空用户数据？"_s;
// An empty register has no picked reader to change.
const QString kNobodyToChange = u"借阅人员名单中没有人员，无法修改！"_s;
// The write has committed; only the list is behind. Adding again would be
// refused as a duplicate card, which would puzzle.
const QString kAddedListBehind = u"借阅人员已经记入数据库，但借阅人员列表未能刷新。"_s;
const QString kChangedListBehind = u"修改已经记入数据库，但借阅人员列表未能刷新。"_s;
const QString kClearedListBehind = u"用户数据已经清空，但借阅人员列表未能刷新。"_s;

// Builds the duplicate message around the name that Outcome::holder carries; that name is empty
// when the holder has none.
QString duplicateMessage(const QString& holder)
{
    return u"输入的阅览证号与数据库中 "_s + holder + u"  的阅览证号重名，新输入的阅览证号需重新输入！"_s;
}

// Only the two box types of this page are handled; any other widget is left as it is.
void selectWhole(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->selectAll();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(box)) {
        text->selectAll();
    }
}

}  // namespace

// Places every control in twips on `client`, and the page starts hidden; the grid reads through
// Adodc3, which gets its connection and statement only in showList.
ReaderPage::ReaderPage(ui::PageContext& context, QWidget* client, QObject* parent) : QObject(parent), ctx_(context)
{
    using ui::button;
    Adodc3 = ui::dataControl(this, u"Adodc3"_s);
    Frame9 = ui::frame(client, u"Frame9"_s, QString(), twips(120, 0, 11535, 5535));
    Frame9->setAutoFillBackground(true);
    const QFont text = ui::songti(12);
    const QFont buttons = ui::heiti(10.5, true);

    Frame10 = ui::frame(Frame9, u"Frame10"_s, QString(), twips(120, 120, 2895, 5295));
    struct Row {
        const char16_t* label;
        QLineEdit** box;
        const char16_t* name;
        int top;
    };
    // Each row gives a caption, the member to fill, the object name and the top edge; rows sit 480
    // twips apart, and each caption sits 45 twips below its box's top, e.g. the 阅览证 box at 720 and
    // its caption at 765.
    const Row rows[] = {
        {u"姓  名", &Text5, u"Text5", 240},
        {u"阅览证", &Text4, u"Text4", 720},
        {u"性  别", &Text6, u"Text6", 1200},
        {u"电  话", &Text7, u"Text7", 1680},
    };
    for (const Row& r : rows) {
        const QString label = QString::fromUtf16(r.label);
        ui::caption(Frame10, label, twips(120, r.top + 45, 840, 315), text);
        *r.box = ui::box(Frame10, QString::fromUtf16(r.name), label, twips(960, r.top, 1815, 405), text);
    }
    ui::caption(Frame10, u"住  址"_s, twips(120, 2205, 840, 315), text);
    // The address box runs from 2160 to 5205 twips down; the buttons stack to its left from 2760,
    // every 480 twips.
    Text8 = ui::place<QPlainTextEdit>(Frame10, u"Text8"_s, twips(960, 2160, 1815, 3045));
    Text8->setFont(text);
    Text8->setAccessibleName(u"住  址"_s);
    // Tab leaves the address box instead of typing a tab, so the chained tab order below passes
    // through it.
    Text8->setTabChangesFocus(true);

    Command3 = button(Frame10, u"Command3"_s, u"新增"_s, twips(120, 2760, 735, 375), buttons);
    Command4 = button(Frame10, u"Command4"_s, u"修改"_s, twips(120, 3240, 735, 375), buttons);
    Command6 = button(Frame10, u"Command6"_s, u"清空"_s, twips(120, 3720, 735, 375), buttons);
    Command13 = button(Frame10, u"Command13"_s, u"导入"_s, twips(120, 4200, 735, 375), buttons);
    Command20 = button(Frame10, u"Command20"_s, u"导出"_s, twips(120, 4680, 735, 375), buttons);
    Command13->setStyleSheet(ui::kLightRedButton);
    Command20->setStyleSheet(ui::kLightRedButton);

    MSHFlexGrid3 = ui::grid(Frame9, u"MSHFlexGrid3"_s, u"借阅人员"_s, twips(3120, 240, 8295, 5130), Adodc3);

    // The tab order follows the screen, name box first, not the TextN numbering.
    ui::chainTabOrder(
        {Text5, Text4, Text6, Text7, Text8, Command3, Command4, Command6, Command13, Command20, MSHFlexGrid3});
    Frame9->hide();

    // The filter goes on the five entry boxes only, which is what lets eventFilter treat every
    // watched object as one of them.
    for (QWidget* box : std::initializer_list<QWidget*> {Text4, Text5, Text6, Text7, Text8}) {
        box->installEventFilter(this);
    }
    connect(Command3, &QPushButton::clicked, this, &ReaderPage::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &ReaderPage::Command4_Click);
    connect(Command6, &QPushButton::clicked, this, &ReaderPage::Command6_Click);
    connect(Command13, &QPushButton::clicked, this, &ReaderPage::Command13_Click);
    connect(Command20, &QPushButton::clicked, this, &ReaderPage::Command20_Click);
    connect(MSHFlexGrid3, &Grid::Click, this, &ReaderPage::MSHFlexGrid3_Click);
}

void ReaderPage::showList()
{
    ctx_.guarded([&] {
        Adodc3->setConnection(&ctx_.db());
        // Connection and statement are set before the refresh, which loads through Adodc3;
        // readerList yields six columns, 序号 to 地址, matching the six widths.
        Adodc3->setRecordSource(sql::readerList);
        MSHFlexGrid3->refresh();
        // Widths are set after the rows are loaded, e.g. column 5 (地址) gets 3200 twips.
        for (int c = 0; c < 6; ++c) {
            MSHFlexGrid3->setColWidth(c, kGridWidths[c]);
        }
    });
}

void ReaderPage::releaseList()
{
    MSHFlexGrid3->release();
}

void ReaderPage::refreshList()
{
    MSHFlexGrid3->refresh();
}

QString ReaderPage::检测阅览证重名(const QString& card, QString* holder)
{
    // exceptId stays 0, so every stored reader counts, the one picked in the grid included; holder
    // is written only when a name is found.
    const std::optional<QString> name = cardHolder(ctx_.db(), card);
    if (!name) {
        return u"无重名"_s;
    }
    if (holder) {
        *holder = *name;
    }
    return u"有重名"_s;
}

void ReaderPage::clearBoxes()
{
    Text4->clear();
    Text5->clear();
    Text6->clear();
    Text7->clear();
    Text8->clear();
}

namespace {

// Maps the boxes onto ReaderFields in its own order, name first; the address keeps its line breaks
// through toPlainText.
ReaderFields boxFields(const ReaderPage& page)
{
    return {page.Text5->text(), page.Text4->text(), page.Text6->text(), page.Text7->text(), page.Text8->toPlainText()};
}

}  // namespace

void ReaderPage::Command3_Click()
{
    if (!data::isCard(Text4->text())) {
        ctx_.message(kCardLengthRule);
        return;
    }
    Outcome outcome;
    // The write counts as done only for Outcome::Done, so a duplicate card gets no list refresh
    // and goes on to the message below.
    const auto written = ctx_.writeThenRefresh(
        MSHFlexGrid3,
        [&] {
            outcome = addReader(ctx_.db(), boxFields(*this));
            return outcome.kind == Outcome::Done;
        },
        [&] { refreshList(); }, kAddedListBehind);
    if (written == ui::PageContext::Written::Failed) {
        return;
    }
    // On a duplicate the boxes keep what was typed, so only the card needs correcting.
    if (outcome.kind == Outcome::Duplicate) {
        ctx_.message(duplicateMessage(outcome.holder));
        return;
    }
    // addReader returns only Done or Duplicate, so reaching here means the reader was added; the
    // boxes clear and the name box is ready for the next one.
    clearBoxes();
    Text5->setFocus();
}

void ReaderPage::Command4_Click()
{
    // Row 0 is the grid's header; the old card comes from column 1 of the current row, e.g. row 3
    // holding 序号 12 and card 00012 gives oldCard 00012 and, below, number 12.
    const int row = MSHFlexGrid3->Row();
    const QString oldCard = row > 0 ? MSHFlexGrid3->TextMatrix(row, 1) : QString();
    if (!data::isCard(Text4->text())) {
        ctx_.message(kCardLengthRule);
        return;
    }
    bool numbered = false;
    // Column 0 holds 序号; with no data row, or a cell that is no number, numbered stays false and
    // nothing is sent to the database.
    const qint64 number = row > 0 ? MSHFlexGrid3->TextMatrix(row, 0).toLongLong(&numbered) : 0;
    if (!numbered) {
        ctx_.message(kNobodyToChange);
        return;
    }
    Outcome outcome;
    const auto written = ctx_.writeThenRefresh(
        MSHFlexGrid3,
        [&] {
            // changeReader finds the reader by number and old card together, so a stale grid row
            // gives NotFound instead of changing someone else.
            outcome = changeReader(ctx_.db(), number, oldCard, boxFields(*this));
            return outcome.kind == Outcome::Done;
        },
        [&] { refreshList(); }, kChangedListBehind);
    switch (written) {
    case ui::PageContext::Written::Failed: return;
    case ui::PageContext::Written::Done:
        // The refresh may leave no current data row, so the highlight is applied only when one
        // remains.
        if (MSHFlexGrid3->Row() > 0) {
            MSHFlexGrid3->highlightCurrentRow();
        }
        return;
    // A write that did not report success falls through to the outcome, which says why.
    case ui::PageContext::Written::Nothing: break;
    }
    switch (outcome.kind) {
    case Outcome::Duplicate: ctx_.message(duplicateMessage(outcome.holder)); break;
    case Outcome::HoldsCopies: ctx_.message(oldCard + kCopiesOut); break;
    case Outcome::NotFound:
        // The grid no longer matches the register: show the register as it is.
        ctx_.guarded([&] { refreshList(); });
        break;
    case Outcome::Done: break;
    }
}

void ReaderPage::Command6_Click()
{
    // Nothing is touched unless the warning is answered yes.
    if (!ctx_.ask(kClearQuestion)) {
        return;
    }
    // clearRegister returns false on an already empty register, so no refresh follows in that
    // case.
    ctx_.writeThenRefresh(
        MSHFlexGrid3, [&] { return clearRegister(ctx_.db()); }, [&] { refreshList(); }, kClearedListBehind);
}

void ReaderPage::MSHFlexGrid3_Click()
{
    // The grid is reloaded before the row is read, so the boxes take the register's current
    // values; if the reload fails, the boxes are left alone.
    if (!ctx_.guarded([&] { refreshList(); })) {
        return;
    }
    const int row = MSHFlexGrid3->Row();
    // Row 0 is the header, so a click there, or with no current row, picks nobody.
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

void ReaderPage::ReaderBox_GotFocus(QWidget* box)
{
    selectWhole(box);
    // A click that brings the focus places the caret once the press reaches
    // the box, which would undo the selection; select again after it.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        // The QPointer lets the deferred call skip a box destroyed in between, and the focus check
        // skips it once the focus has moved on.
        QTimer::singleShot(0, box, [guard = QPointer<QWidget>(box)] {
            if (guard && guard->hasFocus()) {
                selectWhole(guard);
            }
        });
    }
}

bool ReaderPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Only the five entry boxes carry this filter, so every watched object here is a widget.
        ReaderBox_GotFocus(static_cast<QWidget*>(watched));
    }
    // The base result is returned, so the box still receives its focus event.
    return QObject::eventFilter(watched, event);
}

void ReaderPage::Command20_Click()
{
    // Hands readerExport() to the shared export routine together with the page context.
    ui::exportToWorkbook(ctx_, readerExport());
}

}  // namespace readers
