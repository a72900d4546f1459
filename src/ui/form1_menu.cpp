// The four menu commands: each brings its page forward; the two entry pages
// load their grids at that moment.
#include "ui/form1.h"

#include "data/datacontrol.h"
#include "ui/grid.h"

#include <QGroupBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

// Shows the book page with its borrowing part (Frame4) hidden, then loads the catalogue newest
// first. A failed query becomes one message and the page stays shown.
void Form1::tushuluru_Click()
{
    Frame9->hide();
    Frame11->hide();
    Frame2->show();
    Frame4->hide();

    guarded([&] {
        Adodc1->setConnection(&db());
        Adodc1->setRecordSource(
            u"SELECT 图书目录.序号, 图书目录.条形码, 图书目录.书名, 图书目录.金额, 图书目录.所有者,图书目录.录入日期 "_s
            u"FROM 图书目录 "_s
            u"ORDER BY 图书目录.序号 DESC"_s);
        // Column 4 keeps the width it had before, since refresh restores the existing widths.
        MSHFlexGrid1->refresh();
        MSHFlexGrid1->setColWidth(0, 800);
        MSHFlexGrid1->setColWidth(1, 2500);
        MSHFlexGrid1->setColWidth(2, 3280);
        MSHFlexGrid1->setColWidth(3, 800);
        MSHFlexGrid1->setColWidth(5, 2600);
        // Refresh leaves a data row current whenever the list has rows, so only an empty list
        // skips this. Otherwise the first row, the newest, is highlighted and scrolled to the top.
        if (MSHFlexGrid1->Row() != 0) {
            MSHFlexGrid1->setRow(1);
            MSHFlexGrid1->highlightCurrentRow();
            MSHFlexGrid1->setTopRow(1);
        }
    });
}

void Form1::jieyuerenyuanluru_Click()
{
    Frame2->hide();
    Frame4->hide();
    Frame11->hide();
    Frame9->show();
    Text5->setFocus();

    guarded([&] {
        Adodc3->setConnection(&db());
        Adodc3->setRecordSource(
            u"SELECT 用户数据.序号, 用户数据.阅览证, 用户数据.姓名, 用户数据.性别, 用户数据.联系电话, 用户数据.地址 FROM 用户数据 order by ID desc"_s);
        MSHFlexGrid3->refresh();
        // In twips: 600 becomes (600 + 7) / 15 = 40 pixels.
        const int widths[] = {600, 1000, 1000, 600, 1400, 3200};
        for (int c = 0; c < 6; ++c) {
            MSHFlexGrid3->setColWidth(c, widths[c]);
        }
    });
}

void Form1::tushuchujie_Click()
{
    Frame2->show();
    Frame9->hide();
    Frame4->show();
    // The four inner frames are shown on every call, whatever state they were left in.
    for (QGroupBox* inner : {Frame5, Frame6, Frame7, Frame8}) {
        inner->show();
    }
    Frame11->hide();
    Text3->setFocus();
}

void Form1::jieyueqingkuang_Click()
{
    // Loads nothing and leaves the other frames as they are.
    Frame11->show();
}
