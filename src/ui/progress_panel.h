// The progress panel: a red caption over the middle of the window, saying
// what a long operation (an export, an import) is doing while the window's
// thread is busy with it.
#pragma once

#include <QGroupBox>

class QLabel;

namespace ui {

class ProgressPanel : public QGroupBox {
public:
    // Hidden until shown; named Frame16, its caption Label35.
    explicit ProgressPanel(QWidget* parent);

    QLabel* Label35 = nullptr;

    // Shows the panel over everything with `caption` and paints it at once:
    // the work that follows holds the window's thread, so no later paint
    // would show it in time.
    void showCaption(const QString& caption);
};

}  // namespace ui
