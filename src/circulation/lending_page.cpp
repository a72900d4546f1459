/*
 * Builds the lending desk inside Frame4 and runs each scan through it: an event filter on the scan
 * box sends Enter to Text3_KeyPress, which takes a card-shaped text as the new current reader and
 * anything else as a barcode for that reader. Every path clears and refocuses the box. The current
 * card is the caller's string, held by reference and shared with it. A barcode goes through
 * circulation::scanBarcode inside ctx_.writeThenRefresh, so the panels change only after the write
 * and the loan list is reloaded after it.
 */
#include "circulation/lending_page.h"

#include "circulation/lending.h"
#include "data/codes.h"
#include "data/datacontrol.h"
#include "ui/grid.h"
#include "ui/page_context.h"
#include "ui/widgets.h"

#include <QGroupBox>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using ui::twips;

namespace circulation {

namespace {

const QString kNoSuchCard = u"    无此阅览证号！"_s;
const QString kNoReaderYet = u"目前借阅人员的编号还未输入，不能进行书籍的借阅归还操作！"_s;
const QString kNoSuchBook = u"在数据库中无此书藉！"_s;
// The lend or return has committed; only the list is behind.
const QString kWrittenListBehind = u"借还已经记入数据库，但借阅列表未能刷新。"_s;

}  // namespace

// 当前阅览证 is bound to the caller's string, so a card set by scanCard is seen by the caller, and that
// string must outlive the page.
LendingPage::LendingPage(ui::PageContext& context, QString& current, QWidget* client, QObject* parent)
    : QObject(parent), ctx_(context), 当前阅览证(current)
{
    using ui::caption;
    using ui::namedLabel;
    // The data control comes first because the grid built in Frame8 is bound to it.
    Adodc2 = ui::dataControl(this, u"Adodc2"_s);
    Frame4 = ui::frame(client, u"Frame4"_s, QString(), twips(120, 0, 11535, 5535));
    Frame4->setAutoFillBackground(true);
    const QFont text = ui::songti(12);

    Frame5 = ui::frame(Frame4, u"Frame5"_s, QString(), twips(120, 120, 11295, 975));
    auto* scanLabel = caption(Frame5, u"阅览证和书籍条  形码通用扫描框"_s, twips(120, 180, 1740, 620), text);
    scanLabel->setWordWrap(true);
    Text3 = ui::box(Frame5, u"Text3"_s, u"阅览证和书籍条  形码通用扫描框"_s, twips(1920, 240, 2775, 405), text);
    // A scanner types Latin characters; an active Chinese input method must
    // not swallow them.
    Text3->setAttribute(Qt::WA_InputMethodEnabled, false);
    Text3->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    // Without this filter neither the Enter key nor the input-method query would reach the
    // handlers below.
    Text3->installEventFilter(this);
    caption(Frame5, u"手工输入以回车键确认"_s, twips(1920, 660, 2775, 270), ui::songti(9));
    caption(Frame5, u"阅览证："_s, twips(5040, 300, 1080, 330), text);
    Label28 = namedLabel(Frame5, u"Label28"_s, QString(), twips(6120, 300, 1200, 330), text);
    caption(Frame5, u"姓名："_s, twips(7440, 300, 840, 330), text);
    Label5 = namedLabel(Frame5, u"Label5"_s, QString(), twips(8280, 300, 1440, 330), text);
    caption(Frame5, u"性别："_s, twips(9840, 300, 840, 330), text);
    Label7 = namedLabel(Frame5, u"Label7"_s, QString(), twips(10680, 300, 495, 330), text);

    Frame6 = ui::frame(Frame4, u"Frame6"_s, QString(), twips(120, 1080, 3255, 2775));
    struct Pair {
        const char16_t* caption;
        const char16_t* name;
        QLabel** label;
    };
    const Pair pairs[] = {
        {u"条形码：", u"Label11", &Label11},   {u"书  名：", u"Label9", &Label9},
        {u"金  额：", u"Label13", &Label13},   {u"出借日期：", u"Label15", &Label15},
        {u"入库日期：", u"Label17", &Label17},
    };
    // One caption and value label per row, 480 twips apart: row 0 sits at 300 and row 4 (入库日期) at
    // 300 + 4 × 480 = 2220.
    for (int i = 0; i < 5; ++i) {
        const int top = 300 + i * 480;
        caption(Frame6, QString::fromUtf16(pairs[i].caption), twips(120, top, 1260, 330), text);
        *pairs[i].label = namedLabel(Frame6, QString::fromUtf16(pairs[i].name), QString(), twips(1380, top, 1800, 330),
                                     text);
    }

    Frame7 = ui::frame(Frame4, u"Frame7"_s, QString(), twips(120, 3840, 3255, 1575));
    Label25 = namedLabel(Frame7, u"Label25"_s, u"左"_s, twips(240, 600, 480, 480), text);
    Label18 = namedLabel(Frame7, u"Label18"_s, QString(), twips(780, 480, 1695, 615), ui::heiti(24, true));
    Label18->setAlignment(Qt::AlignCenter);
    Label26 = namedLabel(Frame7, u"Label26"_s, u"右"_s, twips(2580, 600, 480, 480), text);
    Label25->hide();
    Label26->hide();

    Frame8 = ui::frame(Frame4, u"Frame8"_s, QString(), twips(3480, 1080, 7935, 4335));
    MSHFlexGrid2 = ui::grid(Frame8, u"MSHFlexGrid2"_s, u"借阅列表"_s, twips(120, 240, 7695, 3975), Adodc2);

    // The four panels stay hidden until showPage runs or a card is found.
    for (QGroupBox* inner : {Frame5, Frame6, Frame7, Frame8}) {
        inner->hide();
    }
    Frame4->hide();
}

void LendingPage::showPage()
{
    for (QGroupBox* inner : {Frame5, Frame6, Frame7, Frame8}) {
        inner->show();
    }
    // Resuming the grid may touch the database, so a failure is reported through the context
    // rather than thrown.
    ctx_.guarded([&] { MSHFlexGrid2->resume(); });
}

void LendingPage::releaseList()
{
    MSHFlexGrid2->release();
}

// Every path of a scan ends here: the box is ready for the next scan.
void LendingPage::readyForNextScan()
{
    Text3->clear();
    Text3->setFocus();
}

bool LendingPage::Text3_KeyPress(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    const QString scanned = Text3->text();
    // data::isCard alone decides between card and barcode; a barcode that looks like a card is
    // taken as a card.
    if (data::isCard(scanned)) {
        scanCard(scanned);
    } else if (当前阅览证.isEmpty()) {
        ctx_.message(kNoReaderYet);
    } else {
        scanBarcode(scanned);
    }
    // Runs after every branch, failures included, so the next scan's keys land in an empty box.
    readyForNextScan();
    return true;
}

void LendingPage::scanCard(const QString& card)
{
    ctx_.guarded([&] {
        const std::optional<Reader> reader = readerWithCard(ctx_.db(), card);
        // An unknown card leaves the previous reader current and its panels as they were.
        if (!reader) {
            ctx_.message(kNoSuchCard);
            return;
        }
        当前阅览证 = card;
        for (QGroupBox* panel : {Frame5, Frame6, Frame7, Frame8}) {
            panel->show();
        }
        Label5->setText(reader->姓名);
        Label7->setText(reader->性别);
        Label28->setText(当前阅览证);
        Adodc2->setConnection(&ctx_.db());
        刷新借阅列表();
    });
}

void LendingPage::scanBarcode(const QString& barcode)
{
    // Cleared first, so a refused or unknown barcode does not leave the previous copy on the
    // panel.
    for (QLabel* label : {Label11, Label9, Label15, Label13, Label17}) {
        label->clear();
    }
    ScanResult scan;
    // The write callback returns true only for a return or a lend. Only those are treated as
    // written, and only then is the list reloaded; kWrittenListBehind is the message for a list
    // that falls behind a committed write.
    const auto written = ctx_.writeThenRefresh(
        MSHFlexGrid2,
        [&] {
            scan = circulation::scanBarcode(ctx_.db(), barcode, 当前阅览证, QDate::currentDate());
            // The panels show a lend or return only once it is written.
            switch (scan.kind) {
            case ScanResult::Returned: 入库动作(scan.returned); return true;
            case ScanResult::Lent: 出借动作(scan.lent); return true;
            case ScanResult::NoCopy:
            case ScanResult::AllOut: break;
            }
            return false;
        },
        [&] { 刷新借阅列表(); }, kWrittenListBehind);
    if (written != ui::PageContext::Written::Nothing) {
        return;
    }
    // An AllOut result reaches 出借动作 with lent false, which shows 未识别 and lists the holders. Every
    // other unwritten scan is reported as no such book.
    if (scan.kind == ScanResult::AllOut) {
        出借动作(scan.lent);
    } else {
        ctx_.message(kNoSuchBook);
    }
}

// A scanner emulates a keyboard. With a Chinese input method switched on, its
// keys would be composed into candidate words instead of reaching the box;
// the platform decides by asking the focused box whether it takes composed
// text, and a line edit says yes whatever its attributes. The scan box
// answers every other question as a line edit does, and that one with no.
bool LendingPage::Text3_InputMethodQuery(QInputMethodQueryEvent* event)
{
    // Each set bit is a separate query. For example, queries 0x3 are answered as query 0x1 and
    // query 0x2, each with Text3's own value.
    const quint32 queries = quint32(event->queries().toInt());
    for (int bit = 0; bit < 32; ++bit) {
        const quint32 query = queries & (1u << bit);
        if (query != 0) {
            event->setValue(Qt::InputMethodQuery(query), Text3->inputMethodQuery(Qt::InputMethodQuery(query)));
        }
    }
    // This overrides the value copied in the loop. Even with ImEnabled set, the box reports input
    // as off.
    if (queries & Qt::ImEnabled) {
        event->setValue(Qt::ImEnabled, false);
    }
    event->accept();
    return true;
}

void LendingPage::刷新借阅列表()
{
    // The current card is bound as a value, and the grid reloads from it.
    Adodc2->setRecordSource(sql::loanList, {当前阅览证});
    MSHFlexGrid2->refresh();
    // Five widths for the five named columns of loanList.
    for (int c = 0; c < 5; ++c) {
        MSHFlexGrid2->setColWidth(c, kLoanListWidths[c]);
    }
}

namespace {

// The book panel: the copy just lent or taken back, with its lend date.
void showCopy(LendingPage& page, const Copy& copy)
{
    page.Label11->setText(copy.条形码);
    page.Label9->setText(copy.书名);
    page.Label15->setText(data::shownDate(copy.出借时间));
    page.Label13->setText(copy.金额);
}

}  // namespace

void LendingPage::出借动作(const LendResult& result)
{
    // Reached only from an AllOut scan, after the transaction wrote nothing.
    if (!result.lent) {
        Label18->setText(u"未识别"_s);
        Label25->hide();
        Label26->hide();
        ctx_.message(allOutMessage(result));
        return;
    }
    Label18->setText(u"出借"_s);
    Label25->show();
    Label26->hide();
    showCopy(*this, result.copy);
}

void LendingPage::入库动作(const ReturnResult& result)
{
    Label18->setText(u"入库"_s);
    Label25->hide();
    Label26->show();
    // The lend date shown is the one the copy carried while it was out, read before it was
    // shelved.
    showCopy(*this, result.copy);
    // The copy is back on the shelf today, with or without a loan row left
    // to close.
    Label17->setText(data::shownDate(result.入库时间));
}

bool LendingPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only the scan box's key presses and input-method queries are handled here. Every other event
    // goes to the base filter unchanged.
    if (watched == Text3) {
        if (event->type() == QEvent::KeyPress) {
            return Text3_KeyPress(static_cast<QKeyEvent*>(event));
        }
        if (event->type() == QEvent::InputMethodQuery) {
            return Text3_InputMethodQuery(static_cast<QInputMethodQueryEvent*>(event));
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace circulation
