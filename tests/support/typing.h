// Driving the window as a user does: typing into boxes (keys, or text from a
// Chinese input method), pressing Enter, clicking buttons, grid rows and
// calendar days.
#pragma once

#include <QDate>
#include <QString>

class Grid;
class QCalendarWidget;
class QLineEdit;
class QWidget;

namespace testing {

// Types text into a box key by key, as a user or scanner does.
void type(QWidget* box, const QString& text);
void pressEnter(QWidget* box);
void click(QWidget* button);

// Text committed into a box by an input method, as a Chinese input method
// delivers it.
void commit(QWidget* box, const QString& text);
// Types text as a user does: Latin characters key by key (a line break is
// the Return key), every run of other characters (Chinese, 《》) committed by
// the input method.
void typeInto(QWidget* box, const QString& text);
// Replaces the box's text by typing.
void fill(QLineEdit* box, const QString& text);

// Clicks a data row (rows count from 1) as the user does.
void clickRow(Grid* grid, int row, int column = 1);
// A click with the mouse on a day of a month calendar.
void clickDay(QCalendarWidget* calendar, const QDate& day);

}  // namespace testing
