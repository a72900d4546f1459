// Book page: add, modify, delete, clear, barcode lookup, pick.
//
// The handlers read the boxes and the grid, call the catalogue's functions
// for the database work and show the result; each write is one transaction.
#include "books/catalogue.h"
#include "data/database.h"
#include "data/datacontrol.h"
#include "ui/desktop.h"
#include "ui/form1.h"
#include "ui/grid.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kBarcodeIsCard = u"5位编号为阅览证的专有编号，书籍条形码不可能也不可以为5位，以免阅览证和条形浑淆。"_s;
const QString kFillEveryBox = u"请把各数据填写完整！"_s;
const QString kRestartAfterFirstCopy =
    u"此提示窗口为设计人设定的正常的无错提示：本程序在此时必需要重启方可！按确定将自动退出"_s;
const QString kClearQuestion = u"警告：此按钮的作用为清空图书目录数据，请确认是否真的需要清空图书目录数据？"_s;
const QString kBarcodeFound = u"找到相同条形码的书藉！"_s;
// An empty catalogue has no selected copy to act on.
const QString kNothingToModify = u"图书目录中没有书籍，无法修改！"_s;
const QString kNothingToDelete = u"图书目录中没有书籍，无法删除！"_s;

// Scrolls row to the top, makes it current and highlights it.
void selectRow(Grid* grid, int row)
{
    grid->setTopRow(row);
    grid->setRow(row);
    grid->highlightCurrentRow();
}

// The running number of the copy in the grid's current row, or nothing when
// no copy is selected (an empty catalogue).
std::optional<qint64> selectedNumber(Grid* grid)
{
    const int row = grid->Row();
    if (row < 1) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = grid->TextMatrix(row, 0).toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

books::CopyFields boxFields(const std::array<QLineEdit*, 4>& boxes)
{
    return {boxes[0]->text(), boxes[1]->text(), boxes[2]->text(), boxes[3]->text()};
}

// Copies a grid row into the four boxes, the title without its brackets.
void fillBoxesFromRow(const std::array<QLineEdit*, 4>& boxes, Grid* grid, int row)
{
    boxes[0]->setText(grid->TextMatrix(row, 1));
    boxes[1]->setText(books::withoutBrackets(grid->TextMatrix(row, 2)));
    boxes[2]->setText(grid->TextMatrix(row, 3));
    boxes[3]->setText(grid->TextMatrix(row, 4));
}

}  // namespace

void Form1::Command1_Click()
{
    if (Text1[0]->text().size() == books::kCardLength) {
        desktop().message(this, kBarcodeIsCard);
        return;
    }
    for (QLineEdit* box : Text1) {
        // Blanks are content; only an empty box is missing.
        if (box->text().isEmpty()) {
            desktop().message(this, kFillEveryBox);
            return;
        }
    }
    books::Added added;
    if (!guarded([&] { added = books::addCopy(db(), boxFields(Text1), QDate::currentDate()); })) {
        return;
    }
    // The owner stays for the next copy of the same shelf.
    Text1[0]->clear();
    Text1[1]->clear();
    Text1[2]->clear();

    停顿();
    guarded([&] { MSHFlexGrid1->refresh(); });
    selectRow(MSHFlexGrid1, 1);
    Text1[0]->setFocus();

    if (added.count == 1) {
        desktop().message(this, kRestartAfterFirstCopy);
        desktop().endProgram();
    }
}

void Form1::Command2_Click()
{
    if (Text1[0]->text().size() == books::kCardLength) {
        desktop().message(this, kBarcodeIsCard);
        return;
    }
    const std::optional<qint64> number = selectedNumber(MSHFlexGrid1);
    if (!number) {
        desktop().message(this, kNothingToModify);
        return;
    }
    if (!guarded([&] { books::modifyCopy(db(), *number, boxFields(Text1), QDate::currentDate()); })) {
        return;
    }
    停顿();
    guarded([&] { MSHFlexGrid1->refresh(); });
    if (MSHFlexGrid1->Row() > 0) {
        MSHFlexGrid1->highlightCurrentRow();
    }
}

void Form1::Command5_Click()
{
    const std::optional<qint64> number = selectedNumber(MSHFlexGrid1);
    if (!number) {
        desktop().message(this, kNothingToDelete);
        return;
    }
    books::Deleted deleted;
    if (!guarded([&] { deleted = books::deleteCopy(db(), *number); })) {
        return;
    }
    停顿();
    guarded([&] { MSHFlexGrid1->refresh(); });
    if (!deleted.found || deleted.remaining == 0) {
        // Nothing was there to delete, or the last copy went: the grid shows
        // what is left and the boxes keep their text.
        return;
    }
    // The copy that took over the deleted copy's number stands where the
    // deleted one stood; after the newest copy it is the new newest copy.
    const qint64 row = books::gridRowOf(*number, deleted.remaining);
    selectRow(MSHFlexGrid1, int(row));
    fillBoxesFromRow(Text1, MSHFlexGrid1, int(row));
}

void Form1::Command7_Click()
{
    if (!desktop().ask(this, kClearQuestion)) {
        return;
    }
    bool cleared = false;
    if (!guarded([&] { cleared = books::clearCatalogue(db()); }) || !cleared) {
        return;
    }
    停顿();
    guarded([&] { MSHFlexGrid1->refresh(); });
}

void Form1::MSHFlexGrid1_Click()
{
    // The refresh drops the earlier highlight; the clicked row stays current.
    if (!guarded([&] { MSHFlexGrid1->refresh(); })) {
        return;
    }
    const int row = MSHFlexGrid1->Row();
    if (row < 1) {
        return;
    }
    fillBoxesFromRow(Text1, MSHFlexGrid1, row);
    MSHFlexGrid1->highlightCurrentRow();
}

bool Form1::Text1_KeyPress(int index, QKeyEvent* event)
{
    if (index != 0 || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)) {
        return false;
    }
    // Enter is swallowed: the box receives nothing.
    std::optional<books::FoundCopy> found;
    if (!guarded([&] { found = books::findBarcode(db(), Text1[0]->text()); }) || !found) {
        return true;  // the barcode is free
    }
    Text1[0]->setText(found->条形码);
    Text1[1]->setText(books::withoutBrackets(found->书名));
    Text1[2]->setText(found->金额);
    Text1[3]->setText(found->所有者);

    guarded([&] { MSHFlexGrid1->refresh(); });
    if (found->count > 0) {
        const qint64 row = books::gridRowOf(found->序号, found->count);
        selectRow(MSHFlexGrid1, int(row));
    }
    desktop().message(this, kBarcodeFound);
    return true;
}
