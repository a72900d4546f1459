#include "ui/module1.h"

#include "ui/grid.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>

namespace Module1 {

namespace {

constexpr int kNotch = 120;

class WheelFilter : public QObject {
public:
    explicit WheelFilter(Grid* grid) : grid_(grid) { }

    // 滚轮消息处理: a single notch with no button or modifier held becomes
    // one keystroke, queued for the focused grid as a scanner's keys are.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || !grid_ || !grid_->hasFocus()) {
            return QObject::eventFilter(watched, event);
        }
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() == Qt::NoModifier && wheel->buttons() == Qt::NoButton && wheel->angleDelta().x() == 0) {
            const int distance = wheel->angleDelta().y();
            if (distance == kNotch || distance == -kNotch) {
                const Qt::Key key = distance > 0 ? Qt::Key_PageUp : Qt::Key_PageDown;
                QCoreApplication::postEvent(grid_, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
                QCoreApplication::postEvent(grid_, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
            }
        }
        return QObject::eventFilter(watched, event);
    }

    QPointer<Grid> grid_;
};

// 旧窗口过程: the one filter in force, shared by the four grids.
QPointer<WheelFilter> installed;

}  // namespace

void install(QWidget* window, Grid* grid)
{
    remove();
    installed = new WheelFilter(grid);
    installed->setParent(window);
    grid->viewport()->installEventFilter(installed);
}

void remove()
{
    if (installed) {
        if (installed->grid_) {
            installed->grid_->viewport()->removeEventFilter(installed);
        }
        delete installed;
    }
    installed = nullptr;
}

}  // namespace Module1
