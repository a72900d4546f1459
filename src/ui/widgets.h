// Small helpers that place the window's controls where the form puts them.
// Positions and sizes come in twips (1/1440 inch): 15 twips make a pixel at
// 96 dpi, and Qt's high-dpi scaling does the rest.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <initializer_list>

class Grid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class DataControl;
}

namespace ui {

constexpr int px(int twips)
{
    return twips / 15;
}
inline QRect twips(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// SimSun (宋体, the Song face of the labels, boxes and grids) and SimHei
// (黑体). Where SimSun is missing a Song face from the distribution stands
// in for it; without any, the Hei face keeps Chinese readable.
QFont songti(double points, bool bold = false);
QFont heiti(double points, bool bold = false);
// The Song faces songti() asks for, in order of preference.
QStringList songFaces();

// The grids' text: a size whose digits fit the columns' widths, so that a
// price, an 11-digit telephone, a date and a 13-digit barcode read whole.
constexpr double kGridPoints = 10.5;

// Creates a child widget with its object name and place.
template <typename W, typename... Args>
W* place(QWidget* parent, const QString& name, QRect where, Args&&... args)
{
    auto* widget = new W(std::forward<Args>(args)..., parent);
    widget->setObjectName(name);
    widget->setGeometry(where);
    return widget;
}

// Red captions: the title, the progress text and the import instructions.
inline const QString kRedText = QStringLiteral("color: rgb(255, 0, 0);");
// The light red face of the import, export and purge buttons.
inline const QString kLightRedButton = QStringLiteral("QPushButton { background-color: rgb(255, 128, 128); }");

// The controls of the form, each with its object name, place and font.
QLabel* caption(QWidget* parent, const QString& text, QRect where, const QFont& font);  // a label with no name
QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text, QRect where, const QFont& font);
QPushButton* button(QWidget* parent, const QString& name, const QString& text, QRect where, const QFont& font);
QGroupBox* frame(QWidget* parent, const QString& name, const QString& title, QRect where);
// An entry box; accessibleName is what a screen reader announces, its caption.
QLineEdit* box(QWidget* parent, const QString& name, const QString& accessibleName, QRect where, const QFont& font);
Grid* grid(QWidget* parent, const QString& name, const QString& accessibleName, QRect where,
           data::DataControl* control);
// A data control owned by `parent`, named as the form names it.
data::DataControl* dataControl(QObject* parent, const QString& name);

// Tab moves through the widgets in the order given.
void chainTabOrder(std::initializer_list<QWidget*> order);

// The start picture, drawn rather than loaded.
QPixmap drawStartPicture(QSize size);
// The program's icon at every size it is rendered in, the same drawing the
// desktop shows in its menu.
QIcon windowIcon();

}  // namespace ui
