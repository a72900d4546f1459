/*
 * Builds a hidden panel at a fixed place in twips with a centred red Song caption. showCaption
 * swaps the text, shows the panel and repaints it at once, so the caption is seen before the
 * blocking work starts.
 */
#include "ui/progress_panel.h"

#include "ui/widgets.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace ui {

ProgressPanel::ProgressPanel(QWidget* parent) : QGroupBox(parent)
{
    setObjectName(u"Frame16"_s);
    setGeometry(twips(2760, 2160, 6855, 855));
    setAutoFillBackground(true);
    Label35 = namedLabel(this, u"Label35"_s, u"系统正为您导入数据库，请稍侯……"_s, twips(360, 315, 6135, 375),
                         songti(15));
    Label35->setAlignment(Qt::AlignCenter);
    Label35->setStyleSheet(kRedText);
    hide();
}

void ProgressPanel::showCaption(const QString& caption)
{
    Label35->setText(caption);
    show();
    repaint();
}

}  // namespace ui
