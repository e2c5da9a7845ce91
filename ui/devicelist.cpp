// SPDX-License-Identifier: Apache-2.0
#include "ui/devicelist.h"

#include "confdevlog.h"
#include "prj/profile/profilefile.h"
#include "ui/devicetablemodel.h"
#include "ui/devicetableproxy.h"
#include "ui/elidemiddledelegate.h"
#include "ui/savedialog.h"
#include "ui/sessionsettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace {

const char *const logTag = "ui_devList";
constexpr int contentsPrecision = 200;

// What a copied row holds, in this order.
const int copiedColumns[] = { DeviceTableModel::ColUid,    DeviceTableModel::ColModel, DeviceTableModel::ColUartAddr,
                              DeviceTableModel::ColMac,    DeviceTableModel::ColIp,    DeviceTableModel::ColIpInUse,
                              DeviceTableModel::ColStatus, DeviceTableModel::ColLine };

} // namespace

DeviceList::DeviceList(QTableView *tableView, QLineEdit *filter, const DeviceSession *session, QWidget *owner)
    : QObject(owner)
    , view(tableView)
    , window(owner)
    , tableModel(new DeviceTableModel(session, this))
    , tableProxy(new DeviceTableProxy(this))
{
    tableModel->setPalette(view->palette());
    tableProxy->setSourceModel(tableModel);
    // Connected before the view's selection model exists, so that these run before it moves the current row.
    connect(tableProxy, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { rowsMoving = true; });
    connect(tableProxy, &QAbstractItemModel::modelAboutToBeReset, this, [this] { rowsMoving = true; });
    connect(tableProxy, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { rowsMoving = true; });
    connect(tableProxy, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { rowsMoving = true; });
    view->setModel(tableProxy);
    connect(tableProxy, &QAbstractItemModel::layoutChanged, this, &DeviceList::followShown);
    connect(tableProxy, &QAbstractItemModel::modelReset, this, &DeviceList::followShown);
    connect(tableProxy, &QAbstractItemModel::rowsRemoved, this, &DeviceList::followShown);
    connect(tableProxy, &QAbstractItemModel::rowsInserted, this, &DeviceList::followShown);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Columns fit the rows on screen and a few hundred others, not each of a thousand modules at every change.
    view->horizontalHeader()->setResizeContentsPrecision(contentsPrecision);
    view->verticalHeader()->setResizeContentsPrecision(contentsPrecision);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Rows as high as a line of text and the status icon need, so that a laptop screen shows enough of them.
    const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    view->verticalHeader()->setDefaultSectionSize(qMax(view->fontMetrics().height(), icon) + 6);
    // Unsorted is the order of ids.
    view->horizontalHeader()->setSortIndicator(DeviceTableModel::ColId, Qt::AscendingOrder);
    view->horizontalHeader()->setSortIndicatorShown(true);
    view->setSortingEnabled(true);
    view->installEventFilter(this);

    filter->setClearButtonEnabled(true);
    connect(filter, &QLineEdit::textChanged, tableProxy, &DeviceTableProxy::setFilterText);

    actCopy = new QAction(tr("复制"), view);
    actCopy->setObjectName(QStringLiteral("actCopyDevRows"));
    actCopy->setShortcut(QKeySequence::Copy);
    actCopy->setShortcutContext(Qt::WidgetShortcut);
    view->addAction(actCopy);
    connect(actCopy, &QAction::triggered, this, &DeviceList::copyRows);
    actCopyId = new QAction(tr("复制设备ID"), view);
    actCopyId->setObjectName(QStringLiteral("actCopyDevId"));
    connect(actCopyId, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(currentId()); });
    actRestart = new QAction(tr("重启设备"), view);
    actRestart->setObjectName(QStringLiteral("actRestartDev"));
    connect(actRestart, &QAction::triggered, this, [this] { emit restartRequested(selectedIds()); });
    actExportProfile = new QAction(tr("导出设备配置…"), view);
    actExportProfile->setObjectName(QStringLiteral("actExportDevProfile"));
    connect(actExportProfile, &QAction::triggered, this, [this] { emit exportProfileRequested(currentId()); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &DeviceList::showMenu);

    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (!selecting && !rowsMoving && current.isValid() && idAt(current) != shown)
            emit currentChanged(idAt(current));
    });
    view->setItemDelegateForColumn(DeviceTableModel::ColId, new ElideMiddleDelegate(view));
    connect(tableModel, &QAbstractItemModel::modelReset, this, &DeviceList::updateColumns);
    connect(tableModel, &QAbstractItemModel::rowsInserted, this, &DeviceList::updateColumns);
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section != DeviceTableModel::ColId)
            fitIdColumn();
    });
    viewport = view->viewport();
    viewport->installEventFilter(this);
    updateColumns();
}

DeviceTableModel *DeviceList::model() const
{
    return tableModel;
}

void DeviceList::updateColumns()
{
    QHeaderView *header = view->horizontalHeader();
    // The columns exist from the first rebuild on; until then there is nothing to set.
    if (header->count() < DeviceTableModel::ColumnCount)
        return;
    // The id has a column of its own, and the row numbers say nothing the row order does not.
    view->setColumnHidden(DeviceTableModel::ColUid, true);
    view->setColumnHidden(DeviceTableModel::ColRowNo, true);
    // How each module is reached: on a serial line its settings there, over Ethernet the address it uses.
    view->setColumnHidden(DeviceTableModel::ColLine, !tableModel->hasLineRows());
    view->setColumnHidden(DeviceTableModel::ColIpInUse, tableModel->hasLineRows() && !tableModel->hasEthernetRows());
    // The status column is as wide as the widest mark's word from the start, so that a mark appearing or
    // going moves nothing; several marks at once may be shortened, the tip names them all.
    const QFontMetrics metrics = view->fontMetrics();
    const QStyle *style = view->style();
    const int iconRoom = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view) + 8;
    int status = header->sectionSizeHint(DeviceTableModel::ColStatus);
    for (const QString &text : DeviceTableModel::statusTexts())
        status = qMax(status, metrics.horizontalAdvance(text) + iconRoom + cellMargins());
    header->setSectionResizeMode(DeviceTableModel::ColStatus, QHeaderView::Fixed);
    header->resizeSection(DeviceTableModel::ColStatus, status);
    header->setSectionResizeMode(DeviceTableModel::ColId, QHeaderView::Interactive);
    fitIdColumn();
}

int DeviceList::cellMargins() const
{
    return 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 8;
}

void DeviceList::fitIdColumn()
{
    QHeaderView *header = view->horizontalHeader();
    if (fittingId || header->count() < DeviceTableModel::ColumnCount)
        return;
    // The whole id in the widest of its digits; where the other columns leave less room, as much as they
    // leave, down to half of it: the cell then loses the id's middle, its tip has it whole.
    const QFontMetrics metrics = view->fontMetrics();
    const int whole = qMax(header->sectionSizeHint(DeviceTableModel::ColId),
                           metrics.horizontalAdvance(ElideMiddleDelegate::widestId(metrics)) + cellMargins());
    int others = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (column != DeviceTableModel::ColId && !header->isSectionHidden(column))
            others += header->sectionSize(column);
    }
    const int width = qBound(whole / 2, view->viewport()->width() - others, whole);
    fittingId = true;
    header->resizeSection(DeviceTableModel::ColId, width);
    fittingId = false;
}

QString DeviceList::idAt(const QModelIndex &index) const
{
    return index.isValid() ? index.data(DeviceTableModel::IdRole).toString() : QString();
}

QString DeviceList::currentId() const
{
    return idAt(view->currentIndex());
}

void DeviceList::setShown(const QString &mcuUid)
{
    shown = mcuUid;
    const int sourceRow = tableModel->rowOf(mcuUid);
    const QModelIndex target = sourceRow >= 0
        ? tableProxy->mapFromSource(tableModel->index(sourceRow, DeviceTableModel::ColModel))
        : QModelIndex();
    // The user's own pick is current already, with whatever else the user selected.
    if (target.isValid() && view->currentIndex().row() == target.row())
        return;
    selecting = true;
    if (target.isValid()) {
        view->selectionModel()->setCurrentIndex(target,
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->scrollTo(target);
    } else {
        view->selectionModel()->clear();
    }
    selecting = false;
}

void DeviceList::followShown()
{
    rowsMoving = false;
    const QModelIndex current = view->currentIndex();
    // A selection of several rows stays as it is while the form's module is among them.
    if (current.isValid() && idAt(current) == shown)
        return;
    if (current.isValid() && !shown.isEmpty() && selectedIds().contains(shown)) {
        selecting = true;
        const int sourceRow = tableModel->rowOf(shown);
        view->selectionModel()->setCurrentIndex(
            tableProxy->mapFromSource(tableModel->index(sourceRow, DeviceTableModel::ColModel)),
            QItemSelectionModel::NoUpdate);
        selecting = false;
        return;
    }
    setShown(shown);
}

QString DeviceList::firstShown() const
{
    return idAt(tableProxy->index(0, DeviceTableModel::ColModel));
}

QStringList DeviceList::selectedIds() const
{
    QModelIndexList selected = view->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList ids;
    for (const QModelIndex &row : qAsConst(selected))
        ids << idAt(row);
    return ids;
}

QString DeviceList::selectedText() const
{
    tableModel->settleMarks();
    QModelIndexList selected = view->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex &row : qAsConst(selected)) {
        QStringList fields;
        for (int column : copiedColumns) {
            // The line settings only where the table shows them.
            if (column != DeviceTableModel::ColLine || !view->isColumnHidden(column))
                fields << row.sibling(row.row(), column).data(DeviceTableModel::PlainTextRole).toString();
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void DeviceList::copyRows()
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void DeviceList::showMenu(const QPoint &at)
{
    const QModelIndex under = view->indexAt(at);
    if (!under.isValid())
        return;
    // The menu acts on the row clicked; it joins the selection as the current row.
    if (!view->selectionModel()->isRowSelected(under.row(), QModelIndex()))
        view->selectionModel()->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        view->selectionModel()->setCurrentIndex(under, QItemSelectionModel::NoUpdate);
    QMenu menu(view);
    menu.addAction(actCopy);
    menu.addAction(actCopyId);
    menu.addSeparator();
    menu.addAction(actRestart);
    menu.addAction(actExportProfile);
    if (!moreActions.isEmpty()) {
        menu.addSeparator();
        menu.addActions(moreActions);
    }
    menu.exec(view->viewport()->mapToGlobal(at));
}

void DeviceList::addMenuActions(const QList<QAction *> &actions)
{
    moreActions += actions;
}

bool DeviceList::exportCsv()
{
    const QString dialog = QStringLiteral("deviceList");
    const QString path = SaveDialog::fileName(window, tr("导出设备列表"),
                                              SessionSettings::inFolder(dialog, QStringLiteral("devices.csv")),
                                              tr("CSV文件 (*.csv);;所有文件 (*)"));
    if (path.isEmpty())
        return false;
    SessionSettings::setFolder(dialog, path);
    tableModel->settleMarks();
    QStringList lines { DeviceTableModel::csvHeader().join(QLatin1Char(',')) };
    for (int row = 0; row < tableProxy->rowCount(); ++row) {
        const int sourceRow = tableProxy->mapToSource(tableProxy->index(row, 0)).row();
        lines << tableModel->csvFields(sourceRow).join(QLatin1Char(','));
    }
    QString error;
    if (!ProfileFile::write(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), false,
                            &error)) {
        CDLOG_WARN(logTag) << "export device list failed:" << error;
        QMessageBox::warning(window, tr("错误"), tr("导出设备列表失败：%1").arg(error));
        return false;
    }
    CDLOG_INFO(logTag) << "export device list of" << tableProxy->rowCount() << "modules";
    return true;
}

bool DeviceList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view && event->type() == QEvent::PaletteChange)
        tableModel->setPalette(view->palette());
    if (watched == view && event->type() == QEvent::FontChange)
        updateColumns();
    if (watched == viewport && event->type() == QEvent::Resize)
        fitIdColumn();
    return QObject::eventFilter(watched, event);
}
