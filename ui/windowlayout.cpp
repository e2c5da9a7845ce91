// SPDX-License-Identifier: Apache-2.0
#include "ui/windowlayout.h"

#include "ui/sessionsettings.h"
#include "ui_confdevui.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

WindowLayout::WindowLayout(Ui::ConfDevUI *form, QMainWindow *owner)
    : QObject(owner)
    , ui(form)
    , window(owner)
    , labFormModule(new QLabel(form->widgetDevForm))
    , mqttGroup(form->grbMqtt)
    , mqttArea(form->scrollAreaMqtt)
{
    labFormModule->setObjectName(QStringLiteral("labFormModule"));
    labFormModule->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui->verticalLayoutDevForm->insertWidget(0, labFormModule);
    // Three lines of hints: the box scrolls, and the form beside the table fits a laptop screen whole.
    const QFontMetrics hintMetrics = ui->pTxtDisHint->fontMetrics();
    ui->pTxtDisHint->setMinimumHeight(3 * hintMetrics.lineSpacing() + 2 * ui->pTxtDisHint->frameWidth()
                                      + 2 * int(ui->pTxtDisHint->document()->documentMargin()));
    // The MQTT group is hidden until a module has one; its area goes with it, so the form takes the width.
    ui->grbMqtt->installEventFilter(this);
    ui->scrollAreaMqtt->setVisible(!ui->grbMqtt->isHidden());
}

int WindowLayout::tableHeight(const QTableView *table, int rows)
{
    // The table has no columns before its first module, and so no header height of its own yet: the height a
    // header section of one line takes, measured as the header measures its sections (bold, with the sort mark).
    const QHeaderView *header = table->horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    QFont bold = header->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    option.text = QStringLiteral("设备ID");
    if (header->isSortIndicatorShown())
        option.sortIndicator = QStyleOptionHeader::SortDown;
    const int section = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).height();
    const int headerHeight = qMax(header->sizeHint().height(), section);
    return headerHeight + rows * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth();
}

bool WindowLayout::eventFilter(QObject *watched, QEvent *event)
{
    // Told whenever the group is shown or hidden itself, also while its area is hidden.
    if (watched == mqttGroup && mqttArea
        && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        mqttArea->setVisible(event->type() == QEvent::ShowToParent);
    return QObject::eventFilter(watched, event);
}

QLabel *WindowLayout::moduleLabel() const
{
    return labFormModule;
}

void WindowLayout::restore()
{
    // A minimum the layouts pass up to the window: neither the splitter nor a dock can take these rows.
    ui->tabVDevList->setMinimumHeight(tableHeight(ui->tabVDevList, tableRows));
    // A geometry saved on a larger screen comes back within this one (main() bounds the window by the screen); the
    // docks and the splitter then give way to the least height of the table and the command row.
    SessionSettings::restoreWindow(window, ui->splitterDevList);
}

void WindowLayout::save() const
{
    SessionSettings::saveWindow(window, ui->splitterDevList);
}
