// The lending desk: the scan box, the current reader, lend and return.
//
// A scanner types its characters and Enter within milliseconds. Each scan is
// handled to its end (the pause after a write included) before the next key
// is taken from the queue, so the keys of the next scan land in the box this
// one has just emptied.
#include "circulation/lending.h"
#include "data/datacontrol.h"
#include "ui/desktop.h"
#include "ui/form1.h"
#include "ui/grid.h"

#include <QGroupBox>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

// Every path of a scan ends here: the box is ready for the next scan.
void readyForNextScan(QLineEdit* box)
{
    box->clear();
    box->setFocus();
}

// After a lend or return has been written: the pause, then the list. A list
// that fails to load must not be reported as a write that did not happen.
void showWrittenLoan(Form1& form)
{
    form.停顿();
    try {
        form.刷新借阅列表();
    } catch (const std::exception& error) {
        form.desktop().message(
            &form, u"借还已经记入数据库，但借阅列表未能刷新。\n原因：%1"_s.arg(QString::fromUtf8(error.what())));
    }
}

// The book panel: the copy just lent or taken back, with its lend date.
void showCopy(Form1& form, const circulation::Copy& copy)
{
    form.Label11->setText(copy.条形码);
    form.Label9->setText(copy.书名);
    form.Label15->setText(data::shownDate(copy.出借时间));
    form.Label13->setText(copy.金额);
}

}  // namespace

bool Form1::Text3_KeyPress(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    const QString scanned = Text3->text();
    // Only the length tells a card from a barcode: five characters are a card.
    if (scanned.size() == 5) {
        guarded([&] {
            const std::optional<circulation::Reader> reader = circulation::findReader(db(), scanned);
            if (!reader) {
                desktop().message(this, u"    无此阅览证号！"_s);
                return;
            }
            当前阅览证 = scanned;
            for (QGroupBox* panel : {Frame5, Frame6, Frame7, Frame8}) {
                panel->show();
            }
            Label5->setText(reader->姓名);
            Label7->setText(reader->性别);
            Label28->setText(当前阅览证);
            Adodc2->setConnection(&db());
            刷新借阅列表();
        });
        readyForNextScan(Text3);
        return true;
    }

    if (当前阅览证.isEmpty()) {
        desktop().message(this, u"目前借阅人员的编号还未输入，不能进行书籍的借阅归还操作！"_s);
        readyForNextScan(Text3);
        return true;
    }
    for (QLabel* label : {Label11, Label9, Label15, Label13, Label17}) {
        label->clear();
    }
    circulation::BarcodeScan kind = circulation::BarcodeScan::NoCopy;
    if (!guarded([&] { kind = circulation::classifyBarcode(db(), scanned, 当前阅览证); })) {
        readyForNextScan(Text3);
        return true;
    }
    switch (kind) {
    case circulation::BarcodeScan::NoCopy:
        desktop().message(this, u"在数据库中无此书藉！"_s);
        readyForNextScan(Text3);
        break;
    case circulation::BarcodeScan::HeldByReader: 入库动作(scanned); break;
    case circulation::BarcodeScan::NotHeld: 出借动作(scanned); break;
    }
    return true;
}

// A scanner emulates a keyboard. With a Chinese input method switched on, its
// keys would be composed into candidate words instead of reaching the box;
// the platform decides by asking the focused box whether it takes composed
// text, and a line edit says yes whatever its attributes. The scan box
// answers every other question as a line edit does, and that one with no.
bool Form1::Text3_InputMethodQuery(QInputMethodQueryEvent* event)
{
    const quint32 queries = quint32(event->queries().toInt());
    for (int bit = 0; bit < 32; ++bit) {
        const quint32 query = queries & (1u << bit);
        if (query != 0) {
            event->setValue(Qt::InputMethodQuery(query), Text3->inputMethodQuery(Qt::InputMethodQuery(query)));
        }
    }
    if (queries & Qt::ImEnabled) {
        event->setValue(Qt::ImEnabled, false);
    }
    event->accept();
    return true;
}

void Form1::刷新借阅列表()
{
    Adodc2->setRecordSource(circulation::sql::loanList, {当前阅览证});
    MSHFlexGrid2->refresh();
    const int widths[] = {1800, 2300, 600, 1300, 1300};
    for (int c = 0; c < 5; ++c) {
        MSHFlexGrid2->setColWidth(c, widths[c]);
    }
}

void Form1::出借动作(const QString& barcode)
{
    bool written = false;
    guarded([&] {
        const QDate today = QDate::currentDate();
        const circulation::LendResult result = circulation::lend(db(), barcode, 当前阅览证, today);
        if (!result.lent) {
            Label18->setText(u"未识别"_s);
            Label25->hide();
            Label26->hide();
            desktop().message(this, circulation::allOutMessage(result));
            return;
        }
        // The panels show the lend only once it is written.
        Label18->setText(u"出借"_s);
        Label25->show();
        Label26->hide();
        showCopy(*this, result.copy);
        written = true;
    });
    if (written) {
        showWrittenLoan(*this);
    }
    readyForNextScan(Text3);
}

void Form1::入库动作(const QString& barcode)
{
    bool written = false;
    guarded([&] {
        const QDate today = QDate::currentDate();
        const circulation::ReturnResult result = circulation::giveBack(db(), barcode, 当前阅览证, today);
        if (!result.returned) {
            // Nothing held by this reader carries the barcode any more.
            return;
        }
        Label18->setText(u"入库"_s);
        Label25->hide();
        Label26->show();
        showCopy(*this, result.copy);
        // The copy is back on the shelf today, with or without a loan row
        // left to close.
        Label17->setText(data::shownDate(today));
        written = true;
    });
    if (written) {
        showWrittenLoan(*this);
    }
    readyForNextScan(Text3);
}
