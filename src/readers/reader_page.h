// The reader page: the register's grid and the entry boxes of one reader,
// with add, modify, clear, the pick from the grid and the duplicate-card
// check.
//
// The handlers read the boxes and the grid, call the register's functions
// for the database work and show the result; each write is one transaction.
#pragma once

#include <QObject>

class Grid;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace data {
class DataControl;
}

namespace ui {
class PageContext;
}

namespace readers {

class ReaderPage : public QObject {
    Q_OBJECT

public:
    // Builds the page's controls on `client`, hidden.
    ReaderPage(ui::PageContext& context, QWidget* client, QObject* parent);

    // Loads the register into the grid, the newest reader first.
    void showList();
    // The grid lets go of its reading while another page shows.
    void releaseList();

    // "有重名" when another reader holds `card`, else "无重名"; holder
    // receives that reader's name when found.
    QString 检测阅览证重名(const QString& card, QString* holder = nullptr);

    QGroupBox* Frame9 = nullptr;  // the page
    QGroupBox* Frame10 = nullptr;
    QLineEdit* Text5 = nullptr;        // 姓名
    QLineEdit* Text4 = nullptr;        // 阅览证
    QLineEdit* Text6 = nullptr;        // 性别
    QLineEdit* Text7 = nullptr;        // 电话
    QPlainTextEdit* Text8 = nullptr;   // 住址, several lines
    QPushButton* Command3 = nullptr;   // 新增
    QPushButton* Command4 = nullptr;   // 修改
    QPushButton* Command6 = nullptr;   // 清空
    QPushButton* Command13 = nullptr;  // 导入
    QPushButton* Command20 = nullptr;  // 导出
    Grid* MSHFlexGrid3 = nullptr;
    data::DataControl* Adodc3 = nullptr;

public slots:
    void Command3_Click();
    void Command4_Click();
    void Command6_Click();
    // Imports 借阅人员批量录入.xls from the data folder, with the progress
    // panel up while it checks and while it writes.
    void Command13_Click();
    void Command20_Click();  // the register into the export workbook
    void MSHFlexGrid3_Click();

public:
    // Text4 to Text8 select their whole text when they get the focus.
    void ReaderBox_GotFocus(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshList();
    void clearBoxes();

    ui::PageContext& ctx_;
};

}  // namespace readers
