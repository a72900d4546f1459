// The book page on the real window: deleting a copy with the renumbering of
// the later ones, clearing the catalogue, and failures that must leave the
// catalogue whole.
#include "grids.h"
#include "data/database.h"
#include "window_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using testing::clickRow;
using testing::highlightedRows;

namespace {

// The clear test expects this exact text twice: once as the question asked and once in the
// recorded messages.
const QString kClearQuestion = u"警告：此按钮的作用为清空图书目录数据，请确认是否真的需要清空图书目录数据？"_s;

// Returns the numbers from `from` to `to` inclusive, as text, so the result compares directly with
// a column read back as strings. For example, sequence(1, 4) gives "1" to "4".
QStringList sequence(int from, int to)
{
    QStringList numbers;
    for (int k = from; k <= to; ++k) {
        numbers << QString::number(k);
    }
    return numbers;
}

}  // namespace

// init gives each test a fresh window fixture, and cleanup destroys it. The accessors below
// forward to that fixture, so they are valid only between those two calls.
class TestBookDelete : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deleteRenumbersLaterCopies_data();
    void deleteRenumbersLaterCopies();
    void deleteLastCopyLeavesEmptyGrid();
    void deleteOnEmptyCatalogueIsRefused();
    void failedDeleteLeavesNumberingWhole();
    void clear_data();
    void clear();
    void failedClearKeepsEverything();

private:
    Form1& form() { return fx_->form(); }
    books::BookPage& page() { return fx_->books(); }
    testing::ScriptedDesktop& desktop() { return fx_->desktop(); }
    testing::Seeder& seed() { return fx_->seed(); }
    void seedCopies(int count);
    // Reads the stored numbers in ID order, which is the order the copies were entered.
    QStringList numbersByEntry() { return seed().column(u"SELECT 序号 FROM 图书目录 ORDER BY ID"_s); }

    std::unique_ptr<testing::WindowFixture> fx_;
};

void TestBookDelete::init()
{
    fx_ = std::make_unique<testing::WindowFixture>();
}

void TestBookDelete::cleanup()
{
    fx_.reset();
}

// Seeds all copies in one transaction. Copy k gets number k, a barcode of B plus k padded to three
// digits (k = 7 gives B007), the title 《书k》, and the texts k and 室k.
void TestBookDelete::seedCopies(int count)
{
    fx_->db().transaction([&] {
        for (int k = 1; k <= count; ++k) {
            seed().book(k, u"B%1"_s.arg(k, 3, 10, QChar(u'0')), u"《书%1》"_s.arg(k), u"%1"_s.arg(k), u"室%1"_s.arg(k));
        }
    });
}

void TestBookDelete::deleteRenumbersLaterCopies_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("picked");  // grid row clicked first; 0: none, the page's row 1
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<int>("row");        // current row afterwards
    QTest::addColumn<QString>("shown");  // barcode of the copy in that row, copied into the box
    QTest::addColumn<int>("topRow");     // 0: the list fits, nothing to scroll
    // The grid lists the newest copy first, so before a delete row r holds number count - r + 1;
    // with 5 copies, row 3 holds B003. After a delete, the current row is the one above the
    // deleted row, except that deleting row 1 keeps row 1. Deleting row 3 leaves row 2 showing
    // B004.
    QTest::newRow("newest, no pick") << 5 << 0 << u"B005"_s << 1 << u"B004"_s << 0;
    QTest::newRow("newest, picked") << 5 << 1 << u"B005"_s << 1 << u"B004"_s << 0;
    QTest::newRow("second newest") << 5 << 2 << u"B004"_s << 1 << u"B005"_s << 0;
    QTest::newRow("middle") << 5 << 3 << u"B003"_s << 2 << u"B004"_s << 0;
    QTest::newRow("oldest") << 5 << 5 << u"B001"_s << 4 << u"B002"_s << 0;
    QTest::newRow("of two, oldest") << 2 << 2 << u"B001"_s << 1 << u"B002"_s << 0;
    // With 80 copies, row 41 holds B040. After the delete, row 40 shows B041, and that row is
    // scrolled to the top.
    QTest::newRow("long list, middle") << 80 << 41 << u"B040"_s << 40 << u"B041"_s << 40;
}

void TestBookDelete::deleteRenumbersLaterCopies()
{
    QFETCH(int, count);
    QFETCH(int, picked);
    QFETCH(QString, deleted);
    QFETCH(int, row);
    QFETCH(QString, shown);
    QFETCH(int, topRow);
    seedCopies(count);
    // Gives the doomed copy a loan, keyed by its ID looked up through the barcode. The last check
    // shows the loan survives the delete.
    seed().loan(u"A0001"_s, deleted, QDate(2015, 7, 1), {},
                seed().column(u"SELECT ID FROM 图书目录 WHERE 条形码 = ?"_s, {deleted})[0].toLongLong());
    form().tushuluru->trigger();
    Grid* grid = page().MSHFlexGrid1;
    // When picked is 0 nothing is clicked, so the delete acts on the row the page selects itself.
    if (picked > 0) {
        clickRow(grid, picked);
    }
    QTest::mouseClick(page().Command5, Qt::LeftButton);

    QCOMPARE(desktop().messages, QStringList());  // no question, no refusal
    QCOMPARE(desktop().pauses, QList<int> {0});
    QCOMPARE(seed().column(u"SELECT count(*) FROM 图书目录 WHERE 条形码 = ?"_s, {deleted}), QStringList {u"0"_s});
    // The numbering stays 1 to N - 1 in order of entry.
    QCOMPARE(numbersByEntry(), sequence(1, count - 1));
    // Rows counts the header row, so count - 1 remaining copies make count rows.
    QCOMPARE(grid->Rows(), count);
    for (int r = 1; r < count; ++r) {
        // With 5 copies and one deleted, rows 1 to 4 show 4, 3, 2, 1.
        QCOMPARE(grid->TextMatrix(r, 0), QString::number(count - r));
    }
    QCOMPARE(grid->Row(), row);
    QCOMPARE(grid->TextMatrix(row, 1), shown);
    QCOMPARE(highlightedRows(grid), QList<int> {row});
    if (topRow > 0) {
        QCOMPARE(grid->TopRow(), topRow);
    }
    // The boxes hold the selected copy, title without brackets.
    const int k = shown.mid(1).toInt();
    QCOMPARE(page().Text1[0]->text(), shown);
    QCOMPARE(page().Text1[1]->text(), u"书%1"_s.arg(k));
    QCOMPARE(page().Text1[2]->text(), QString::number(k));
    QCOMPARE(page().Text1[3]->text(), u"室%1"_s.arg(k));
    // The deleted copy's loans stay in the history.
    QCOMPARE(seed().count(u"借阅记录"_s), qint64(1));
}

void TestBookDelete::deleteLastCopyLeavesEmptyGrid()
{
    seedCopies(1);
    form().tushuluru->trigger();
    // Nothing stays selected after the only copy goes, so the text typed into the box must
    // survive.
    page().Text1[0]->setText(u"typed"_s);
    QTest::mouseClick(page().Command5, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(seed().count(u"图书目录"_s), qint64(0));
    // Only the header row remains, and with Row 0 there is no current data row.
    QCOMPARE(page().MSHFlexGrid1->Rows(), 1);
    QCOMPARE(page().MSHFlexGrid1->Row(), 0);
    QCOMPARE(page().Text1[0]->text(), u"typed"_s);

    // A second click finds nothing to delete and says so.
    QTest::mouseClick(page().Command5, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList {u"图书目录中没有书籍，无法删除！"_s});
}

void TestBookDelete::deleteOnEmptyCatalogueIsRefused()
{
    // A loan pointing at ID 1 with no catalogue row behind it: the refusal must not touch the
    // history.
    seed().loan(u"A0001"_s, u"B1"_s, QDate(2015, 7, 1), {}, 1);
    form().tushuluru->trigger();
    QTest::mouseClick(page().Command5, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList {u"图书目录中没有书籍，无法删除！"_s});
    QCOMPARE(desktop().pauses, QList<int>());
    QCOMPARE(seed().count(u"借阅记录"_s), qint64(1));
}

void TestBookDelete::failedDeleteLeavesNumberingWhole()
{
    seedCopies(5);
    form().tushuluru->trigger();
    // The renumbering fails half-way through the later copies.
    fx_->db().exec(u"CREATE TEMP TRIGGER refuse_renumber BEFORE UPDATE OF 序号 ON 图书目录 WHEN OLD.序号 = 3 "
                   u"BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"_s);
    clickRow(page().MSHFlexGrid1, 5);  // the oldest copy
    QTest::mouseClick(page().Command5, Qt::LeftButton);

    QCOMPARE(desktop().messages.size(), 1);
    QVERIFY(desktop().messages[0].startsWith(u"操作没有完成"_s));
    QCOMPARE(numbersByEntry(), sequence(1, 5));
    QCOMPARE(seed().column(u"SELECT 条形码 FROM 图书目录 WHERE 序号 = 1"_s), QStringList {u"B001"_s});
    // Six rows are the header plus all five copies.
    QCOMPARE(page().MSHFlexGrid1->Rows(), 6);

    // Once the fault is gone the same click works.
    fx_->db().exec(u"DROP TRIGGER refuse_renumber"_s);
    // Empties the recorded messages so the next check sees only the second click.
    desktop().clear();
    QTest::mouseClick(page().Command5, Qt::LeftButton);
    QCOMPARE(desktop().messages, QStringList());
    QCOMPARE(numbersByEntry(), sequence(1, 4));
}

void TestBookDelete::clear_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("withCopies");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("否") << false << true << false;
    // Answering 是 on an empty catalogue still clears nothing: both loans stay and there is no
    // pause.
    QTest::newRow("是, empty catalogue") << true << false << false;
    QTest::newRow("是") << true << true << true;
}

void TestBookDelete::clear()
{
    QFETCH(bool, answer);
    QFETCH(bool, withCopies);
    QFETCH(bool, cleared);
    if (withCopies) {
        seedCopies(3);
    }
    seed().reader(1, u"A0001"_s, u"张三"_s);
    seed().loan(u"A0001"_s, u"B001"_s, QDate(2015, 7, 1), QDate(2015, 7, 9), 1);
    seed().loan(u"A0001"_s, u"B002"_s, QDate(2015, 7, 2), {}, 2);
    form().tushuluru->trigger();
    page().Text1[0]->setText(u"typed"_s);
    desktop().answers = {answer};
    QTest::mouseClick(page().Command7, Qt::LeftButton);

    QCOMPARE(desktop().questions, QStringList {kClearQuestion});
    // The scripted desktop records a question among the messages as well.
    QCOMPARE(desktop().messages, QStringList {kClearQuestion});
    // The catalogue ends empty when it was cleared or never seeded; otherwise the three copies
    // remain.
    QCOMPARE(seed().count(u"图书目录"_s), qint64(cleared || !withCopies ? 0 : 3));
    QCOMPARE(seed().count(u"借阅记录"_s), qint64(cleared ? 0 : 2));
    // Readers are never touched by the clear.
    QCOMPARE(seed().count(u"用户数据"_s), qint64(1));
    QCOMPARE(desktop().pauses, cleared ? QList<int> {0} : QList<int>());
    // Four rows are the header plus the three seeded copies.
    QCOMPARE(page().MSHFlexGrid1->Rows(), withCopies && !cleared ? 4 : 1);
    QCOMPARE(page().Text1[0]->text(), u"typed"_s);
}

void TestBookDelete::failedClearKeepsEverything()
{
    seedCopies(3);
    seed().loan(u"A0001"_s, u"B001"_s, QDate(2015, 7, 1), {}, 1);
    form().tushuluru->trigger();
    // Blocking the loan delete must keep the catalogue as well, so the copies and the loans are
    // cleared together or not at all.
    fx_->db().exec(u"CREATE TEMP TRIGGER refuse_clear BEFORE DELETE ON 借阅记录 "
                   u"BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"_s);
    desktop().answers = {true};
    QTest::mouseClick(page().Command7, Qt::LeftButton);
    // The first message is the question; the second reports the failure.
    QCOMPARE(desktop().messages.size(), 2);
    QVERIFY(desktop().messages[1].startsWith(u"操作没有完成"_s));
    QCOMPARE(seed().count(u"图书目录"_s), qint64(3));
    QCOMPARE(seed().count(u"借阅记录"_s), qint64(1));
    QCOMPARE(page().MSHFlexGrid1->Rows(), 4);
}

QTEST_MAIN(TestBookDelete)
#include "test_book_delete.moc"
