/*
 * Builders for the window's named widgets, placed in twips and given CJK fonts, plus the start
 * picture and the window icon. Each font lists its families in order of preference, so Qt falls
 * back along the list; songti puts two sans faces after the Song faces. Each named builder places
 * its widget through place<>, then sets the font and any accessible name; grid also attaches its
 * DataControl, which may be null. drawStartPicture paints a fixed scene scaled to whatever size it
 * is given.
 */
#include "ui/widgets.h"

#include "data/datacontrol.h"
#include "ui/grid.h"

#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

QFont cjkFont(const QStringList& families, double points, bool bold)
{
    QFont font;
    font.setFamilies(families);
    // The size is in fractional points, so a value such as 10.5 is kept as given.
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// One book standing on a shelf, its spine facing the viewer.
void drawSpine(QPainter& p, QRectF spine, QColor colour)
{
    p.setPen(QPen(colour.darker(140), 1.5));
    p.setBrush(colour);
    p.drawRoundedRect(spine, 2, 2);
    p.setPen(QPen(colour.lighter(160), 2));
    // The bands sit 12% in from each end: on a spine 100 pixels tall they fall at 12 and 88.
    const qreal band = spine.height() * 0.12;
    p.drawLine(QPointF(spine.left() + 3, spine.top() + band), QPointF(spine.right() - 3, spine.top() + band));
    p.drawLine(QPointF(spine.left() + 3, spine.bottom() - band), QPointF(spine.right() - 3, spine.bottom() - band));
}

}  // namespace

QStringList songFaces()
{
    // AR PL UMing (fonts-arphic-uming) draws digits half as wide as a Chinese
    // character, as SimSun does, so that what fits in SimSun fits in it;
    // Noto Serif CJK (fonts-noto-cjk) is the Song face of other systems.
    return {u"SimSun"_s, u"宋体"_s, u"AR PL UMing CN"_s, u"Noto Serif CJK SC"_s};
}

QFont songti(double points, bool bold)
{
    return cjkFont(songFaces() + QStringList {u"WenQuanYi Micro Hei"_s, u"Noto Sans CJK SC"_s}, points, bold);
}

QFont heiti(double points, bool bold)
{
    return cjkFont({u"SimHei"_s, u"黑体"_s, u"WenQuanYi Micro Hei"_s, u"Noto Sans CJK SC"_s}, points, bold);
}

QLabel* caption(QWidget* parent, const QString& text, QRect where, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(where);
    label->setFont(font);
    return label;
}

QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text, QRect where, const QFont& font)
{
    auto* label = place<QLabel>(parent, name, where, text);
    label->setFont(font);
    return label;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, QRect where, const QFont& font)
{
    auto* b = place<QPushButton>(parent, name, where, text);
    b->setFont(font);
    // Keeps a focused button from becoming the default button that Return presses.
    b->setAutoDefault(false);
    return b;
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& title, QRect where)
{
    return place<QGroupBox>(parent, name, where, title);
}

QLineEdit* box(QWidget* parent, const QString& name, const QString& accessibleName, QRect where, const QFont& font)
{
    auto* edit = place<QLineEdit>(parent, name, where);
    edit->setFont(font);
    edit->setAccessibleName(accessibleName);
    return edit;
}

Grid* grid(QWidget* parent, const QString& name, const QString& accessibleName, QRect where, data::DataControl* control)
{
    auto* g = place<Grid>(parent, name, where);
    g->setFont(songti(kGridPoints));
    g->setAccessibleName(accessibleName);
    // Connects the grid's queued readStopped relay before any refresh can read.
    g->setDataControl(control);
    return g;
}

data::DataControl* dataControl(QObject* parent, const QString& name)
{
    auto* control = new data::DataControl(parent);
    control->setObjectName(name);
    return control;
}

void chainTabOrder(std::initializer_list<QWidget*> order)
{
    // Links each pair of neighbours, so a, b, c gives a to b and b to c. The loop expects at least
    // one widget.
    for (auto it = order.begin(); it + 1 != order.end(); ++it) {
        QWidget::setTabOrder(*it, *(it + 1));
    }
}

QPixmap drawStartPicture(QSize size)
{
    QPixmap picture(size);
    // The pixmap starts uninitialised; the wall fill below covers all of it.
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();

    // Sky of soft blue fading into a pale green wall.
    QLinearGradient wall(0, 0, 0, h);
    wall.setColorAt(0.0, QColor(214, 234, 248));
    wall.setColorAt(1.0, QColor(220, 242, 226));
    p.fillRect(picture.rect(), wall);

    // Two shelves of books in blues and greens.
    const QColor colours[] = {{88, 150, 196}, {110, 180, 150}, {70, 130, 170},  {140, 198, 170},
                              {96, 166, 206}, {60, 140, 120},  {150, 190, 220}, {120, 170, 110}};
    const qreal shelfTops[] = {h * 0.16, h * 0.52};
    int n = 0;
    for (qreal top : shelfTops) {
        const qreal bottom = top + h * 0.30;
        qreal x = w * 0.06;
        // A book starts while x is short of 94% of the width, so the last one may reach a little
        // past it.
        while (x < w * 0.94) {
            // (n*7)%5 runs 0 to 4, so a width runs from 2.6% to 3.8% of w; for n = 1, 7 % 5 = 2
            // gives 0.026 + 0.006 = 3.2%.
            const qreal width = w * (0.026 + 0.012 * ((n * 7) % 5) / 4.0);
            // Heights run from 72% to 96% of the shelf's 30%: (n*3)%5 reaches 4, giving 0.72 +
            // 0.24.
            const qreal height = (bottom - top) * (0.72 + 0.06 * ((n * 3) % 5));
            // The colours repeat every eight books.
            drawSpine(p, QRectF(x, bottom - height, width, height), colours[n % 8]);
            x += width + w * 0.004;
            ++n;
            // n counts on across both shelves, so the gap after every eleventh book does not
            // restart on the second shelf.
            if (n % 11 == 0) {
                x += w * 0.03;  // a gap where books are out on loan
            }
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 120, 90));
        // The plank lies just under the books, from 4% to 96% of the width and 2.5% of the height
        // tall.
        p.drawRect(QRectF(w * 0.04, bottom, w * 0.92, h * 0.025));
    }

    // An open book at the front.
    QPainterPath left;
    const QPointF spine(w * 0.5, h * 0.93);
    left.moveTo(spine);
    left.cubicTo(w * 0.42, h * 0.86, w * 0.34, h * 0.88, w * 0.30, h * 0.90);
    left.lineTo(w * 0.30, h * 0.99);
    // The left page runs from the spine at the centre out to 30% of the width. The mirror maps x
    // to w - x, which draws the right page.
    left.cubicTo(w * 0.36, h * 0.97, w * 0.44, h * 0.97, spine.x(), h * 1.0);
    left.closeSubpath();
    QTransform mirror;
    mirror.translate(w, 0);
    mirror.scale(-1, 1);
    p.setPen(QPen(QColor(90, 140, 170), 2));
    p.setBrush(QColor(250, 252, 248));
    p.drawPath(left);
    p.drawPath(mirror.map(left));
    return picture;
}

QIcon windowIcon()
{
    QIcon icon;
    const QDir folder(u":/icons"_s);
    // Every PNG in the resource folder is added as one size of the icon; an empty folder gives a
    // null icon.
    for (const QString& name : folder.entryList({u"*.png"_s}, QDir::Files)) {
        icon.addFile(folder.filePath(name));
    }
    return icon;
}

}  // namespace ui
