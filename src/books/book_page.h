// The book page: the catalogue's grid and the entry boxes of one copy, with
// add, modify, delete, clear, the barcode lookup and the pick from the grid.
//
// The handlers read the boxes and the grid, call the catalogue's functions
// for the database work and show the result; each write is one transaction.
#pragma once

#include <QObject>

#include <array>

class Grid;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class DataControl;
}

namespace ui {
class PageContext;
}

namespace books {

class BookPage : public QObject {
    Q_OBJECT

public:
    // Builds the page's controls on `client`, hidden.
    BookPage(ui::PageContext& context, QWidget* client, QObject* parent);

    // Loads the catalogue into the grid, newest copy first, and highlights
    // that copy.
    void showList();
    // The grid lets go of its reading while another page shows.
    void releaseList();

    QGroupBox* Frame2 = nullptr;  // the page
    Grid* MSHFlexGrid1 = nullptr;
    data::DataControl* Adodc1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QLabel*, 4> Label1 {};
    std::array<QLineEdit*, 4> Text1 {};  // 条形码, 书名, 金额, 所有者
    QPushButton* Command1 = nullptr;     // 新增
    QPushButton* Command2 = nullptr;     // 修改
    QPushButton* Command5 = nullptr;     // 删除
    QPushButton* Command7 = nullptr;     // 清空
    QPushButton* Command12 = nullptr;    // 导入
    QPushButton* Command14 = nullptr;    // 导出

    // The import instructions panel lies on the frame, over every page; the
    // frame hands it to this page, whose import it starts.
    QGroupBox* Frame18 = nullptr;
    QLabel* Label38 = nullptr;
    QPushButton* Command19 = nullptr;  // 确定
    // Takes the panel: writes where the import file lies into its text and
    // runs the import from its button.
    void attachImportPanel(QGroupBox* panel, QLabel* text, QPushButton* ok);

public slots:
    void Command1_Click();
    void Command2_Click();
    void Command5_Click();
    void Command7_Click();
    // Shows the import instructions panel.
    void Command12_Click();
    // Hides the panel and imports 书籍批量录入.xls from the data folder.
    void Command19_Click();
    void Command14_Click();  // the catalogue into the export workbook
    void MSHFlexGrid1_Click();

public:
    // Enter in Text1(0) looks the barcode up; true when the key was swallowed.
    bool Text1_KeyPress(int index, QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshList();
    void selectRow(int row);
    void fillBoxesFromRow(int row);

    ui::PageContext& ctx_;
};

}  // namespace books
