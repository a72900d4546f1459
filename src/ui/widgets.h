// Small helpers that place the window's controls where the form puts them.
// Positions and sizes come in twips (1/1440 inch): 15 twips make a pixel at
// 96 dpi, and Qt's high-dpi scaling does the rest.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

namespace ui {

constexpr int px(int twips)
{
    return twips / 15;
}
inline QRect twips(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// SimSun and SimHei with CJK fallbacks for machines without them.
QFont songti(double points, bool bold = false);
QFont heiti(double points, bool bold = false);

// Creates a child widget with its object name and place.
template <typename W, typename... Args> W* place(QWidget* parent, const QString& name, QRect where, Args&&... args)
{
    auto* widget = new W(std::forward<Args>(args)..., parent);
    widget->setObjectName(name);
    widget->setGeometry(where);
    return widget;
}

// The start picture and the window icon, drawn rather than loaded.
QPixmap drawStartPicture(QSize size);
QIcon drawWindowIcon();

}  // namespace ui
