// The lending page: the scan box, the current reader and their loans, and
// the book panel of the copy last lent or taken back.
//
// A scanner types its characters and Enter within milliseconds. Each scan is
// handled to its end (the pause after a write included) before the next key
// is taken from the queue, so the keys of the next scan land in the box this
// one has just emptied.
#pragma once

#include <QObject>

class Grid;
class QGroupBox;
class QInputMethodQueryEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;

namespace data {
class DataControl;
}

namespace ui {
class PageContext;
}

namespace circulation {

struct LendResult;
struct ReturnResult;

class LendingPage : public QObject {
    Q_OBJECT

public:
    // Builds the page's controls on `client`, hidden. 当前阅览证 is the
    // window's current reader, which this page sets and reads.
    LendingPage(ui::PageContext& context, QString& 当前阅览证, QWidget* client, QObject* parent);

    // Shows the page's inner frames; the loan list runs again if it let go
    // of its reading while another page showed.
    void showPage();
    void releaseList();

    // The current reader's loan list, loaded again. Throws data::DbError.
    void 刷新借阅列表();
    // Shows a lend (or the refusal when every copy is out) in the panels.
    void 出借动作(const LendResult& result);
    // Shows a return in the panels.
    void 入库动作(const ReturnResult& result);

    QGroupBox* Frame4 = nullptr;  // the page
    QGroupBox* Frame5 = nullptr;
    QLineEdit* Text3 = nullptr;   // the scan box
    QLabel* Label28 = nullptr;    // current card
    QLabel* Label5 = nullptr;     // current reader's name
    QLabel* Label7 = nullptr;     // current reader's sex
    QGroupBox* Frame6 = nullptr;
    QLabel* Label11 = nullptr;    // barcode of the last scanned copy
    QLabel* Label9 = nullptr;     // title
    QLabel* Label13 = nullptr;    // amount
    QLabel* Label15 = nullptr;    // lend date
    QLabel* Label17 = nullptr;    // return date
    QGroupBox* Frame7 = nullptr;
    QLabel* Label18 = nullptr;    // 出借 / 入库 / 未识别
    QLabel* Label25 = nullptr;    // 左
    QLabel* Label26 = nullptr;    // 右
    QGroupBox* Frame8 = nullptr;
    Grid* MSHFlexGrid2 = nullptr;
    data::DataControl* Adodc2 = nullptr;

    // The scan box's keys; true when the key was swallowed.
    bool Text3_KeyPress(QKeyEvent* event);
    // The scan box takes no composed text.
    bool Text3_InputMethodQuery(QInputMethodQueryEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scanCard(const QString& card);
    void scanBarcode(const QString& barcode);
    void readyForNextScan();

    ui::PageContext& ctx_;
    QString& 当前阅览证;
};

}  // namespace circulation
