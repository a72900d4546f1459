/*
 * Builds the book page's controls and runs its buttons, grid clicks and barcode lookup against the
 * catalogue. The constructor lays out the grid bound to Adodc1 and four entry boxes whose key
 * presses this object filters, then connects each button to its handler. Each write handler checks
 * the boxes or the selected row, then hands the database work, a list refresh and a message for a
 * committed write with a stale list to ctx_.writeThenRefresh. Row selection and box filling follow
 * only as that result allows. The list runs by 序号 descending, so row 1 is the newest copy, and
 * gridRowOf turns a number into its row.
 */
#include "books/book_page.h"

#include "books/catalogue.h"
#include "books/catalogue_export.h"
#include "data/codes.h"
#include "data/database.h"
#include "data/datacontrol.h"
#include "ui/desktop.h"
#include "ui/export_procedure.h"
#include "ui/grid.h"
#include "ui/page_context.h"
#include "ui/widgets.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace Qt::StringLiterals;
using ui::twips;

namespace books {

namespace {

const QString kBarcodeIsCard = u"5位编号为阅览证的专有编号，书籍条形码不可能也不可以为5位，以免阅览证和条形浑淆。"_s;
const QString kFillEveryBox = u"请把各数据填写完整！"_s;
// Shown when an add leaves the catalogue with exactly one copy; the program then ends.
const QString kRestartAfterFirstCopy =
    u"此提示窗口为设计人设定的正常的无错提示：本程序在此时必需要重启方可！按确定将自动退出"_s;
const QString kClearQuestion = u"警告：此按钮的作用为清空图书目录数据，请确认是否真的需要清空图书目录数据？"_s;
const QString kBarcodeFound = u"找到相同条形码的书藉！"_s;
// An empty catalogue has no selected copy to act on.
const QString kNothingToModify = u"图书目录中没有书籍，无法修改！"_s;
const QString kNothingToDelete = u"图书目录中没有书籍，无法删除！"_s;
// The write has committed; only the list is behind. Adding again would
// make a second copy.
const QString kAddedListBehind = u"图书资料已经记入数据库（请勿重复新增），但图书列表未能刷新。"_s;
const QString kChangedListBehind = u"修改已经记入数据库，但图书列表未能刷新。"_s;
const QString kDeletedListBehind = u"这本书已经从图书目录中删除，但图书列表未能刷新。"_s;
const QString kClearedListBehind = u"图书目录已经清空，但图书列表未能刷新。"_s;

// The running number of the copy in the grid's current row, or nothing when
// no copy is selected (an empty catalogue).
std::optional<qint64> selectedNumber(Grid* grid)
{
    // Row 0 is the header, so a row below 1 means no copy is selected.
    const int row = grid->Row();
    if (row < 1) {
        return std::nullopt;
    }
    bool ok = false;
    // Column 0 holds 序号; text that is not a whole number also gives nothing.
    const qint64 number = grid->TextMatrix(row, 0).toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

CopyFields boxFields(const std::array<QLineEdit*, 4>& boxes)
{
    // In box order 条形码, 书名, 金额, 所有者, as the constructor labels them.
    return {boxes[0]->text(), boxes[1]->text(), boxes[2]->text(), boxes[3]->text()};
}

}  // namespace

BookPage::BookPage(ui::PageContext& context, QWidget* client, QObject* parent) : QObject(parent), ctx_(context)
{
    using ui::button;
    Adodc1 = ui::dataControl(this, u"Adodc1"_s);
    Frame2 = ui::frame(client, u"Frame2"_s, u"图书录入窗口"_s, twips(-120, -240, 12135, 6015));
    Frame2->setAutoFillBackground(true);
    const QFont text = ui::songti(10.5);
    const QFont buttons = ui::heiti(10.5, true);

    MSHFlexGrid1 = ui::grid(Frame2, u"MSHFlexGrid1"_s, u"图书目录"_s, twips(240, 360, 11535, 3975), Adodc1);

    Frame1 = ui::frame(Frame2, u"Frame1"_s, u"图书资料"_s, twips(240, 4440, 11535, 1335));
    Frame1->setFont(text);
    struct BoxPlace {
        const char16_t* label;
        int labelLeft, left, top, width;
    };
    // Each label sits 30 twips lower than its box and ends 60 twips before it: for 条形码 the label
    // spans 120 to 780 and the box starts at 840.
    const BoxPlace boxes[] = {
        {u"条形码", 120, 840, 420, 2055},
        {u"书名", 3000, 3720, 420, 6495},
        {u"金  额", 120, 840, 900, 1575},
        {u"所有者", 3240, 3960, 900, 1575},
    };
    for (int i = 0; i < 4; ++i) {
        const BoxPlace& b = boxes[i];
        const QString label = QString::fromUtf16(b.label);
        Label1[i] = ui::namedLabel(Frame1, u"Label1(%1)"_s.arg(i), label,
                                   twips(b.labelLeft, b.top + 30, b.left - b.labelLeft - 60, 300), text);
        Text1[i] = ui::box(Frame1, u"Text1(%1)"_s.arg(i), label, twips(b.left, b.top, b.width, 320), text);
        // Key presses then reach Text1_KeyPress through eventFilter.
        Text1[i]->installEventFilter(this);
    }
    // The owner box starts as 图书室; an add clears the other three boxes but not this one.
    Text1[3]->setText(u"图书室"_s);

    Command1 = button(Frame1, u"Command1"_s, u"新增"_s, twips(5880, 870, 735, 375), buttons);
    Command2 = button(Frame1, u"Command2"_s, u"修改"_s, twips(6840, 870, 735, 375), buttons);
    Command5 = button(Frame1, u"Command5"_s, u"删除"_s, twips(7680, 870, 735, 375), buttons);
    Command7 = button(Frame1, u"Command7"_s, u"清空"_s, twips(8520, 870, 735, 375), buttons);
    Command12 = button(Frame1, u"Command12"_s, u"导入"_s, twips(9360, 870, 735, 375), buttons);
    Command14 = button(Frame1, u"Command14"_s, u"导出"_s, twips(10200, 870, 735, 375), buttons);
    Command12->setStyleSheet(ui::kLightRedButton);
    Command14->setStyleSheet(ui::kLightRedButton);

    ui::chainTabOrder({MSHFlexGrid1, Text1[0], Text1[1], Text1[2], Text1[3], Command1, Command2, Command5, Command7,
                       Command12, Command14});
    Frame2->hide();

    connect(Command1, &QPushButton::clicked, this, &BookPage::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &BookPage::Command2_Click);
    connect(Command5, &QPushButton::clicked, this, &BookPage::Command5_Click);
    connect(Command7, &QPushButton::clicked, this, &BookPage::Command7_Click);
    connect(Command12, &QPushButton::clicked, this, &BookPage::Command12_Click);
    connect(Command14, &QPushButton::clicked, this, &BookPage::Command14_Click);
    connect(MSHFlexGrid1, &Grid::Click, this, &BookPage::MSHFlexGrid1_Click);
}

void BookPage::showList()
{
    ctx_.guarded([&] {
        Adodc1->setConnection(&ctx_.db());
        Adodc1->setRecordSource(sql::catalogueList);
        MSHFlexGrid1->refresh();
        // Only columns with a positive entry in kGridWidths get a width; the others keep what
        // refresh gave them.
        for (int c = 0; c < 6; ++c) {
            if (kGridWidths[c] > 0) {
                MSHFlexGrid1->setColWidth(c, kGridWidths[c]);
            }
        }
        // Row 0 means an empty list; otherwise the newest copy, in row 1, becomes current and
        // scrolls to the top.
        if (MSHFlexGrid1->Row() != 0) {
            MSHFlexGrid1->setRow(1);
            MSHFlexGrid1->highlightCurrentRow();
            MSHFlexGrid1->setTopRow(1);
        }
    });
}

void BookPage::releaseList()
{
    MSHFlexGrid1->release();
}

void BookPage::refreshList()
{
    MSHFlexGrid1->refresh();
}

// Scrolls row to the top, makes it current and highlights it.
void BookPage::selectRow(int row)
{
    MSHFlexGrid1->setTopRow(row);
    MSHFlexGrid1->setRow(row);
    MSHFlexGrid1->highlightCurrentRow();
}

// Copies a grid row into the four boxes, the title without its brackets.
void BookPage::fillBoxesFromRow(int row)
{
    Text1[0]->setText(MSHFlexGrid1->TextMatrix(row, 1));
    // addCopy and modifyCopy bracket the title again, so the box holds it bare.
    Text1[1]->setText(withoutBrackets(MSHFlexGrid1->TextMatrix(row, 2)));
    Text1[2]->setText(MSHFlexGrid1->TextMatrix(row, 3));
    Text1[3]->setText(MSHFlexGrid1->TextMatrix(row, 4));
}

void BookPage::Command1_Click()
{
    // A barcode data::isCard accepts is refused before the boxes are checked for emptiness.
    if (data::isCard(Text1[0]->text())) {
        ctx_.message(kBarcodeIsCard);
        return;
    }
    for (QLineEdit* box : Text1) {
        // Blanks are content; only an empty box is missing.
        if (box->text().isEmpty()) {
            ctx_.message(kFillEveryBox);
            return;
        }
    }
    Added added;
    const auto written = ctx_.writeThenRefresh(
        MSHFlexGrid1,
        [&] {
            // The boxes are cleared only after addCopy returns, so an add that throws leaves them
            // as typed.
            added = addCopy(ctx_.db(), boxFields(Text1), QDate::currentDate());
            // The owner stays for the next copy of the same shelf.
            Text1[0]->clear();
            Text1[1]->clear();
            Text1[2]->clear();
        },
        [&] { refreshList(); }, kAddedListBehind);
    // Any result but Failed, including a committed add whose refresh failed, goes on to select row
    // 1.
    if (written == ui::PageContext::Written::Failed) {
        return;
    }
    selectRow(1);
    Text1[0]->setFocus();

    // count is the catalogue's size after the add: this fires when the first copy enters an empty
    // catalogue.
    if (added.count == 1) {
        ctx_.message(kRestartAfterFirstCopy);
        ctx_.desktop().endProgram();
    }
}

void BookPage::Command2_Click()
{
    if (data::isCard(Text1[0]->text())) {
        ctx_.message(kBarcodeIsCard);
        return;
    }
    // The number comes from the grid's current row before anything is written.
    const std::optional<qint64> number = selectedNumber(MSHFlexGrid1);
    if (!number) {
        ctx_.message(kNothingToModify);
        return;
    }
    const auto written = ctx_.writeThenRefresh(
        MSHFlexGrid1, [&] { modifyCopy(ctx_.db(), *number, boxFields(Text1), QDate::currentDate()); },
        [&] { refreshList(); }, kChangedListBehind);
    // The modified copy keeps its number and so its row; the highlight is set again after the
    // refresh.
    if (written == ui::PageContext::Written::Done && MSHFlexGrid1->Row() > 0) {
        MSHFlexGrid1->highlightCurrentRow();
    }
}

void BookPage::Command5_Click()
{
    const std::optional<qint64> number = selectedNumber(MSHFlexGrid1);
    if (!number) {
        ctx_.message(kNothingToDelete);
        return;
    }
    Deleted deleted;
    const auto written = ctx_.writeThenRefresh(
        MSHFlexGrid1, [&] { deleted = deleteCopy(ctx_.db(), *number); }, [&] { refreshList(); }, kDeletedListBehind);
    if (written != ui::PageContext::Written::Done || !deleted.found || deleted.remaining == 0) {
        // Nothing was there to delete, or the last copy went: the grid shows
        // what is left and the boxes keep their text.
        return;
    }
    // The copy that took over the deleted copy's number stands where the
    // deleted one stood; after the newest copy it is the new newest copy.
    const int row = int(gridRowOf(*number, deleted.remaining));
    // With 10 copies, deleting 序号 4 leaves 9; gridRowOf(4, 9) is 6, the row of the copy now
    // numbered 4. Deleting 序号 10 gives 0, bounded up to row 1.
    selectRow(row);
    // The boxes show the copy that now stands in that row, not the deleted one.
    fillBoxesFromRow(row);
}

void BookPage::Command7_Click()
{
    if (!ctx_.ask(kClearQuestion)) {
        return;
    }
    // Nothing is selected or filled afterwards; the refresh alone updates the grid.
    ctx_.writeThenRefresh(
        MSHFlexGrid1, [&] { return clearCatalogue(ctx_.db()); }, [&] { refreshList(); }, kClearedListBehind);
}

void BookPage::MSHFlexGrid1_Click()
{
    // The refresh drops the earlier highlight; the clicked row stays current.
    if (!ctx_.guarded([&] { refreshList(); })) {
        return;
    }
    // A click on the header or on an empty list leaves the boxes unchanged.
    const int row = MSHFlexGrid1->Row();
    if (row < 1) {
        return;
    }
    fillBoxesFromRow(row);
    MSHFlexGrid1->highlightCurrentRow();
}

bool BookPage::Text1_KeyPress(int index, QKeyEvent* event)
{
    // Other keys, and any key in the other boxes, return false and reach the box as usual.
    if (index != 0 || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)) {
        return false;
    }
    // Enter is swallowed: the box receives nothing.
    std::optional<FoundCopy> found;
    // A lookup that fails inside guarded is treated like a free barcode: the key is still
    // swallowed and the boxes stay as they are.
    if (!ctx_.guarded([&] { found = findBarcode(ctx_.db(), Text1[0]->text()); }) || !found) {
        return true;  // the barcode is free
    }
    // The boxes take the first-entered copy with this barcode.
    Text1[0]->setText(found->条形码);
    Text1[1]->setText(withoutBrackets(found->书名));
    Text1[2]->setText(found->金额);
    Text1[3]->setText(found->所有者);

    ctx_.guarded([&] { refreshList(); });
    if (found->count > 0) {
        // The found copy's 序号 becomes its row in the newest-first list.
        selectRow(int(gridRowOf(found->序号, found->count)));
    }
    // Shown even when the refresh before it failed.
    ctx_.message(kBarcodeFound);
    return true;
}

bool BookPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the four boxes go to Text1_KeyPress, whose result decides whether the
    // event is consumed.
    if (event->type() == QEvent::KeyPress) {
        for (int i = 0; i < 4; ++i) {
            if (watched == Text1[i]) {
                return Text1_KeyPress(i, static_cast<QKeyEvent*>(event));
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void BookPage::Command14_Click()
{
    ui::exportToWorkbook(ctx_, catalogueExport());
}

}  // namespace books
