// The wheel pages the focused grid one page per single notch; nothing else
// moves it. A page is what the view shows whole: each notch moves the view
// and the current row by that many rows.
#include "window_fixture.h"
#include "ui/grid.h"

#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using testing::WindowFixture;

namespace {

void turnWheel(Grid* grid, int distance, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButtons buttons = {})
{
    const QPointF at(grid->viewport()->width() / 2.0, grid->viewport()->height() / 2.0);
    QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, distance), buttons, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid->viewport(), &wheel);
    QCoreApplication::processEvents();
}

// The page keys move by what the viewport shows: put the grid in the same
// state before comparing the wheel with the keys.
void placeAt(Grid* grid, int row, int top)
{
    QCoreApplication::processEvents();
    grid->doItemsLayout();  // scroll bars settled, so the page is what the user sees
    grid->setTopRow(top);
    grid->setRow(row);
    QCOMPARE(grid->TopRow(), top);
}

// The book page on a catalogue of 300 copies: several pages to move through.
Grid* bookGridOf300(WindowFixture& f)
{
    f.db().transaction([&] {
        for (int i = 1; i <= 300; ++i) {
            f.seed().book(i, u"B%1"_s.arg(i), u"《书》"_s);
        }
    });
    f.form().tushuluru_Click();
    return f.books().MSHFlexGrid1;
}

// The rows the view shows whole, counted on the screen.
int wholeRowsShown(Grid* grid)
{
    const int first = grid->TopRow();
    int rows = 0;
    while (first + rows <= grid->model()->rowCount()
           && grid->visualRect(grid->model()->index(first - 1 + rows, 0)).bottom() < grid->viewport()->height()) {
        ++rows;
    }
    return rows;
}

constexpr int kDown = -120;  // one notch towards the user
constexpr int kUp = 120;

// The book page loaded and its grid focused, row 1 current at the top;
// `page` is the rows the grid shows whole.
Grid* focusedAtTheTop(WindowFixture& f, int& page)
{
    f.form().tushuluru_Click();
    Grid* g = f.books().MSHFlexGrid1;
    g->setFocus();
    placeAt(g, 1, 1);
    page = wholeRowsShown(g);
    return g;
}

// Where each notch leaves the top row and the current row.
struct Step {
    int notch;
    int top;
    int row;
};
void notchesMove(Grid* g, std::initializer_list<Step> steps)
{
    for (const Step& step : steps) {
        turnWheel(g, step.notch);
        QCOMPARE(g->TopRow(), step.top);
        QCOMPARE(g->Row(), step.row);
    }
}

}  // namespace

class TestWheel : public QObject {
    Q_OBJECT

private slots:
    void wheel_data();
    void wheel();
    void threeNotchesPageDownThreeTimes();
    void notchesPageEvenlyBothWays();
    void notchesStopAtTheEnds();
};

void TestWheel::wheel_data()
{
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<int>("pages");  // +1 a page down, -1 a page up, 0 nothing

    QTest::newRow("one notch towards the user") << -120 << 0 << 0 << true << 1;
    QTest::newRow("one notch away from the user") << 120 << 0 << 0 << true << -1;
    QTest::newRow("two notches at once") << -240 << 0 << 0 << true << 0;
    QTest::newRow("two notches away at once") << 240 << 0 << 0 << true << 0;
    QTest::newRow("fine resolution") << -60 << 0 << 0 << true << 0;
    QTest::newRow("with Shift") << -120 << int(Qt::ShiftModifier) << 0 << true << 0;
    QTest::newRow("with Ctrl") << -120 << int(Qt::ControlModifier) << 0 << true << 0;
    QTest::newRow("with a button held") << -120 << 0 << int(Qt::LeftButton) << true << 0;
    QTest::newRow("grid without the focus") << -120 << 0 << 0 << false << 0;
    QTest::newRow("grid without the focus, away") << 120 << 0 << 0 << false << 0;
}

void TestWheel::wheel()
{
    QFETCH(int, distance);
    QFETCH(int, modifiers);
    QFETCH(int, buttons);
    QFETCH(bool, focused);
    QFETCH(int, pages);

    WindowFixture f;
    Form1& w = f.form();
    Grid* g = bookGridOf300(f);

    // Where the page keys themselves take the grid from row 100.
    g->setFocus();
    QCoreApplication::processEvents();
    placeAt(g, 100, 95);
    QTest::keyClick(g, Qt::Key_PageDown);
    const int pageDownRow = g->Row();
    placeAt(g, 100, 95);
    QTest::keyClick(g, Qt::Key_PageUp);
    const int pageUpRow = g->Row();
    QVERIFY(pageDownRow > 100 && pageUpRow < 100);

    placeAt(g, 100, 95);
    if (!focused) {
        w.bookPage().Text1[0]->setFocus();
        QVERIFY(!g->hasFocus());
    }
    const int topBefore = g->TopRow();
    turnWheel(g, distance, Qt::KeyboardModifiers(modifiers), Qt::MouseButtons(buttons));
    const int expected = pages > 0 ? pageDownRow : pages < 0 ? pageUpRow : 100;
    QCOMPARE(g->Row(), expected);
    if (pages == 0) {
        QCOMPARE(g->TopRow(), topBefore);  // the grid did not scroll by itself either
    }
}

void TestWheel::threeNotchesPageDownThreeTimes()
{
    WindowFixture f;
    Form1& w = f.form();
    Grid* g = bookGridOf300(f);
    g->setFocus();
    QCoreApplication::processEvents();  // let the grid lay itself out first
    placeAt(g, 1, 1);
    QList<int> byKeys;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(g, Qt::Key_PageDown);
        byKeys << g->Row();
    }
    placeAt(g, 1, 1);
    for (int i = 0; i < 3; ++i) {
        turnWheel(g, -120);
        QCOMPARE(g->Row(), byKeys[i]);
    }
    // Moving the focus to another grid and back keeps one filter in force.
    w.tushuchujie_Click();
    w.tushuluru_Click();
    g->setFocus();
    placeAt(g, 1, 1);
    turnWheel(g, -120);
    QCOMPARE(g->Row(), byKeys[0]);
}

// Three notches down, then two up, from row 1 at the top: the view and the
// current row move a whole page with every notch, the first one included.
void TestWheel::notchesPageEvenlyBothWays()
{
    WindowFixture f;
    bookGridOf300(f);
    int page = 0;
    Grid* g = focusedAtTheTop(f, page);
    QVERIFY(page > 3);
    notchesMove(g, {{kDown, 1 + page, 1 + page},
                    {kDown, 1 + 2 * page, 1 + 2 * page},
                    {kDown, 1 + 3 * page, 1 + 3 * page},
                    {kUp, 1 + 2 * page, 1 + 2 * page},
                    {kUp, 1 + page, 1 + page}});
    QCOMPARE(wholeRowsShown(g), page);
    // The Page keys do the same from the same place.
    QTest::keyClick(g, Qt::Key_PageDown);
    QCOMPARE(g->TopRow(), 1 + 2 * page);
    QTest::keyClick(g, Qt::Key_PageUp);
    QTest::keyClick(g, Qt::Key_PageUp);
    QCOMPARE(g->TopRow(), 1);
    QCOMPARE(g->Row(), 1);
}

// At the ends of the list a notch moves as far as it goes: the view stops at
// its last top row or at row 1, the current row at the last row or row 1.
void TestWheel::notchesStopAtTheEnds()
{
    WindowFixture f;
    bookGridOf300(f);
    int page = 0;
    focusedAtTheTop(f, page);
    QVERIFY(page > 3);
    // Two and a half pages.
    const int last = 2 * page + page / 2;
    f.db().exec(u"DELETE FROM 图书目录 WHERE 序号 > ?"_s, {last});
    Grid* g = focusedAtTheTop(f, page);
    const int lastTop = last - page + 1;
    notchesMove(g, {
                       {kDown, 1 + page, 1 + page},         // a whole page
                       {kDown, lastTop, 1 + 2 * page},      // the view as far as it goes
                       {kDown, lastTop, last},              // the row as far as it goes
                       {kUp, lastTop - page, last - page},  // a whole page back
                       {kUp, 1, last - 2 * page},           // the view back at the top
                       {kUp, 1, 1},                         // and the row
                   });
}

QTEST_MAIN(TestWheel)
#include "test_wheel.moc"
