#include "typing.h"

#include "ui/grid.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace testing {

void type(QWidget* box, const QString& text)
{
    QTest::keyClicks(box, text);
}

void pressEnter(QWidget* box)
{
    QTest::keyClick(box, Qt::Key_Return);
}

void click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void commit(QWidget* box, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(box, &event);
}

void typeInto(QWidget* box, const QString& text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype j = i;
        const bool latin = text[i].unicode() < 0x80;
        while (j < text.size() && (text[j].unicode() < 0x80) == latin) {
            ++j;
        }
        if (latin) {
            // The key table knows no line break: it is the Return key.
            const QStringList lines = text.mid(i, j - i).split(u'\n');
            for (qsizetype n = 0; n < lines.size(); ++n) {
                if (n > 0) {
                    QTest::keyClick(box, Qt::Key_Return);
                }
                QTest::keyClicks(box, lines[n]);
            }
        } else {
            commit(box, text.mid(i, j - i));
        }
        i = j;
    }
}

void fill(QLineEdit* box, const QString& text)
{
    box->clear();
    typeInto(box, text);
}

void clickRow(Grid* grid, int row, int column)
{
    // A user scrolls down to a row, and the list reads on as the view scrolls.
    QAbstractItemModel* model = grid->model();
    while (model->rowCount() < row && model->canFetchMore({})) {
        model->fetchMore({});
    }
    const QModelIndex index = grid->model()->index(row - 1, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

void clickDay(QCalendarWidget* calendar, const QDate& day)
{
    // Show the day's month; the day's cell is then the view's current cell.
    calendar->setSelectedDate(day);
    auto* view = calendar->findChild<QTableView*>();
    QVERIFY(view);
    const QRect cell = view->visualRect(view->currentIndex());
    QVERIFY(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace testing
