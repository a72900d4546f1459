// Form1: the one window of the program. Four pages lie on top of one another
// (books, readers, lending, queries); the menu brings one forward.
//
// The class is declared once here; the handlers of each subsystem are defined
// in that subsystem's folder (src/books, src/readers, src/circulation,
// src/queries). Slots and signals keep ASCII names because moc cannot handle
// others; ordinary members carry the Chinese names the librarians use.
#pragma once

#include <QDate>
#include <QMainWindow>

#include <array>
#include <exception>
#include <utility>

class QAction;
class QCalendarWidget;
class QGroupBox;
class QKeyEvent;
class QInputMethodEvent;
class QInputMethodQueryEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Desktop;
class Grid;

namespace data {
class Connection;
class DataControl;
class DbError;
}  // namespace data

class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // db and desktop outlive the window. dataDir holds the database, the
    // import files and the export workbook. pauseMs is the pause after a
    // write, before a grid is refreshed.
    Form1(data::Connection& db, Desktop& desktop, QString dataDir, int pauseMs, QWidget* parent = nullptr);
    ~Form1() override;

    data::Connection& db() { return db_; }
    Desktop& desktop() { return desktop_; }
    QString dataDir() const { return dataDir_; }
    int pauseMs() const { return pauseMs_; }
    void setPauseMs(int ms) { pauseMs_ = ms; }

    // ------------------------------------------------------ window-level state
    QString 当前阅览证;  // the lending page's current reader
    QString 查询方式;    // the kind of the last query started on the query page
    QDate 起始日期值;    // picked start date of the loan query
    QDate 终止日期值;    // picked end date of the loan query

    // ---------------------------------------------------------------- controls
    // Menu commands.
    QAction* jieyuerenyuanluru = nullptr;  // 借阅人员录入
    QAction* tushuluru = nullptr;          // 图书录入
    QAction* jieyueqingkuang = nullptr;    // 借阅记录查询
    QAction* tushuchujie = nullptr;        // 图书出借/归还

    // On the window itself.
    QGroupBox* Frame18 = nullptr;  // import instructions panel
    QLabel* Label38 = nullptr;
    QPushButton* Command19 = nullptr;
    QCalendarWidget* Calendar1 = nullptr;  // start date picker
    QCalendarWidget* Calendar2 = nullptr;  // end date picker
    QGroupBox* Frame16 = nullptr;          // progress panel
    QLabel* Label35 = nullptr;
    QGroupBox* Frame11 = nullptr;  // query page
    QGroupBox* Frame9 = nullptr;   // reader page
    QGroupBox* Frame4 = nullptr;   // lending page
    QGroupBox* Frame2 = nullptr;   // book page
    QLabel* Image1 = nullptr;      // start picture
    QLabel* Label29 = nullptr;     // title under the picture

    // Book page.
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

    // Reader page.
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

    // Lending page.
    QGroupBox* Frame5 = nullptr;
    QLineEdit* Text3 = nullptr;  // the scan box
    QLabel* Label28 = nullptr;   // current card
    QLabel* Label5 = nullptr;    // current reader's name
    QLabel* Label7 = nullptr;    // current reader's sex
    QGroupBox* Frame6 = nullptr;
    QLabel* Label11 = nullptr;  // barcode of the last scanned copy
    QLabel* Label9 = nullptr;   // title
    QLabel* Label13 = nullptr;  // amount
    QLabel* Label15 = nullptr;  // lend date
    QLabel* Label17 = nullptr;  // return date
    QGroupBox* Frame7 = nullptr;
    QLabel* Label18 = nullptr;  // 出借 / 入库 / 未识别
    QLabel* Label25 = nullptr;  // 左
    QLabel* Label26 = nullptr;  // 右
    QGroupBox* Frame8 = nullptr;
    Grid* MSHFlexGrid2 = nullptr;
    data::DataControl* Adodc2 = nullptr;

    // Query page.
    QGroupBox* Frame13 = nullptr;
    QPushButton* Command11 = nullptr;  // 所有书籍
    QPushButton* Command9 = nullptr;   // 出借书籍
    QPushButton* Command8 = nullptr;   // 未出借书籍
    QGroupBox* Frame14 = nullptr;
    QLineEdit* Text10 = nullptr;  // card or name
    QGroupBox* Frame12 = nullptr;
    QLineEdit* Text9 = nullptr;  // title
    QGroupBox* Frame17 = nullptr;
    QPushButton* Command15 = nullptr;  // 起始日期
    QLabel* Label36 = nullptr;
    QPushButton* Command16 = nullptr;  // 终止日期
    QLabel* Label37 = nullptr;
    QPushButton* Command17 = nullptr;  // 确定
    Grid* MSHFlexGrid4 = nullptr;
    data::DataControl* Adodc4 = nullptr;
    QPushButton* Command18 = nullptr;  // 已归还的借阅记录删除
    QPushButton* Command10 = nullptr;  // 导出

    // ------------------------------------------------- procedures and helpers
    // Runs one handler's work; a failed database or file call becomes one
    // clear message and the window stays usable. The work's transaction has
    // already rolled back by the time the message shows. Returns false when
    // the work failed.
    template <typename F> bool guarded(F&& work);
    void reportFailure(const QString& text);

    // The pause after a write, before the grid that shows it is refreshed.
    void 停顿();

    // Lending: the current reader's loan list, lend and return.
    void 刷新借阅列表();
    void 出借动作(const QString& barcode);
    void 入库动作(const QString& barcode);

    // Readers: "有重名" when another reader holds `card`, else "无重名";
    // holder receives that reader's name when found.
    QString 检测阅览证重名(const QString& card, QString* holder = nullptr);

public slots:
    // Menu commands.
    void tushuluru_Click();
    void jieyuerenyuanluru_Click();
    void tushuchujie_Click();
    void jieyueqingkuang_Click();

    // Book page.
    void Command1_Click();
    void Command2_Click();
    void Command5_Click();
    void Command7_Click();
    void MSHFlexGrid1_Click();

    // Reader page.
    void Command3_Click();
    void Command4_Click();
    void Command6_Click();
    void MSHFlexGrid3_Click();

    // Query page.
    void Command11_Click();
    void Command8_Click();
    void Command9_Click();
    void Command15_Click();
    void Command16_Click();
    void Command17_Click();
    void Command18_Click();
    void Calendar1_Click(QDate date);
    void Calendar2_Click(QDate date);

public:
    // Key handlers, called from the window's event filter. They return true
    // when they swallowed the key.
    bool Text1_KeyPress(int index, QKeyEvent* event);            // Enter in Text1(0): look the barcode up
    bool Text3_KeyPress(QKeyEvent* event);                       // the scan box
    bool Text3_InputMethodQuery(QInputMethodQueryEvent* event);  // the scan box takes no composed text
    bool Text9_KeyPress(QKeyEvent* event);                       // title search
    bool Text10_KeyPress(QKeyEvent* event);                      // reader search
    // Text committed by an input method counts as typed in the query boxes.
    void Text9_InputMethod(QInputMethodEvent* event);
    void Text10_InputMethod(QInputMethodEvent* event);
    // Text4 to Text8 select their whole text when they get the focus.
    void ReaderBox_GotFocus(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildBookPage();
    void buildReaderPage();
    void buildLendingPage();
    void buildQueryPage();
    void buildPanels();
    void connectHandlers();

    data::Connection& db_;
    Desktop& desktop_;
    QString dataDir_;
    int pauseMs_;
};

template <typename F> bool Form1::guarded(F&& work)
{
    try {
        std::forward<F>(work)();
        return true;
    } catch (const std::exception& error) {
        reportFailure(QString::fromUtf8(error.what()));
    }
    return false;
}
