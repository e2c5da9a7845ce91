// SPDX-License-Identifier: Apache-2.0
#include "ui/journalview.h"

#include "prj/device/deviceblocks.h"
#include "prj/plan/writeplan.h"
#include "prj/profile/profilediff.h"
#include "prj/report/reporthtml.h"
#include "prj/session/devicesession.h"
#include "ui/confirmbox.h"
#include "ui/modulename.h"
#include "ui/windowruns.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shows one module's journal as two tables, events above and the selected event's field changes
// below, and can bring the module back to an earlier state. reload() reads the events into shown
// and fills the upper table so that row n is shown.at(n); showChanges() and restoreSelected() rely
// on this to get from the selection to an event. A new journal entry signalled by the session
// triggers reload(). A restore is compared and confirmed here, then handed to WindowRuns to carry
// out.
QTableWidget *makeTable(const QString &objectName, const QStringList &captions, QWidget *parent)
{
    auto *table = new QTableWidget(0, captions.size(), parent);
    table->setObjectName(objectName);
    table->setHorizontalHeaderLabels(captions);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The row must already exist, so callers set the row count first. The table owns the items and
// deletes those they replace.
void setRow(QTableWidget *table, int row, const QStringList &cells)
{
    for (int column = 0; column < cells.size(); ++column)
        table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
}

// For a secret only the fact of a change is shown, in the table as well as in the restore
// question.
QString fieldValue(const FieldChange &change, const QJsonValue &value)
{
    return change.secret ? JournalView::tr("（已更改）") : ProfileDiff::shown(change, value, false);
}

} // namespace

JournalView::JournalView(DeviceSession *deviceSession, WindowRuns *windowRuns, const QString &mcuUid, QWidget *parent)
    : QDialog(parent)
    , session(deviceSession)
    , runs(windowRuns)
    , uid(mcuUid)
{
    setObjectName(QStringLiteral("JournalView"));
    setWindowTitle(tr("变更记录：%1").arg(ModuleName::of(session->module(uid))));
    resize(900, 560);
    labNote = new QLabel(this);
    labNote->setObjectName(QStringLiteral("labJournalNote"));
    labNote->setWordWrap(true);
    tabEvents = makeTable(QStringLiteral("tabJournalEvents"),
                          { tr("时间"), tr("操作"), tr("来源"), tr("用户"), tr("地址"), tr("结果") }, this);
    tabChanges = makeTable(QStringLiteral("tabJournalChanges"), { tr("字段"), tr("之前"), tr("之后") }, this);
    // The values before and after share the width: a topic or a server address may be long.
    tabChanges->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Has to follow the call for all columns, which would otherwise override this column's own
    // mode.
    tabChanges->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(tabEvents);
    splitter->addWidget(tabChanges);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The action role keeps the dialog open when the button is clicked; only Close leads to
    // reject().
    btnRestore = buttons->addButton(tr("恢复到此版本"), QDialogButtonBox::ActionRole);
    btnRestore->setObjectName(QStringLiteral("btnRestoreVersion"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(labNote);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    connect(tabEvents, &QTableWidget::itemSelectionChanged, this, &JournalView::showChanges);
    connect(btnRestore, &QPushButton::clicked, this, &JournalView::restoreSelected);
    connect(session, &DeviceSession::journalWritten, this, &JournalView::reload);
    // Comes last because it uses the note, both tables and the restore button, all of which must
    // exist by then.
    reload();
}

// Whole rows are selected, one at a time, so any selected item gives the row; -1 means no
// selection.
int JournalView::selectedRow() const
{
    const QList<QTableWidgetItem *> items = tabEvents->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

void JournalView::reload()
{
    // The event is remembered by id, since its row may change, and before shown is cleared, since
    // the row is looked up in it. 0 stands for no selection.
    const qint64 selected = selectedRow() >= 0 ? shown.at(selectedRow()).id : 0;
    // The path is asked for on each reload: a journal already open on it is used again, and a
    // different path is opened anew.
    const QString path = session->journalPath();
    QString error;
    shown.clear();
    // Reading a journal that is not there would make one.
    if (path.isEmpty() || !QFileInfo::exists(path))
        error = tr("还没有变更记录：%1").arg(path);
    else if ((journal.isOpen() && journal.path() == path) || journal.open(path, &error))
        journal.events({ uid, QDateTime() }, &shown, &error);
    labNote->setText(error.isEmpty() ? tr("%1 的变更记录：%2 条，记录文件 %3").arg(uid).arg(shown.size()).arg(path)
                                     : tr("无法读取变更记录：%1").arg(error));
    tabEvents->setRowCount(shown.size());
    int again = -1;
    for (int row = 0; row < shown.size(); ++row) {
        const JournalEvent &e = shown.at(row);
        // Failure is tested first and carries its error text; a successful event is then told
        // apart by whether it was verified.
        const QString result = !e.ok ? tr("失败：%1").arg(e.error) : e.verified ? tr("已验证") : tr("成功");
        setRow(tabEvents, row,
               { e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), ReportHtml::kindText(e.kind),
                 ReportHtml::faceText(e.face), e.user + QLatin1Char('@') + e.host, e.address, result });
        if (e.id == selected)
            again = row;
    }
    tabEvents->resizeColumnsToContents();
    // The earlier selection is restored if its event is still there. Otherwise the last row, the
    // newest event, is chosen: with 5 events that is row 4. An empty table gets no selection.
    if (again >= 0 || !shown.isEmpty())
        tabEvents->selectRow(again >= 0 ? again : shown.size() - 1);
    // Called directly as well, because selecting a row that is already selected raises no signal
    // and the lower table would keep its old content.
    showChanges();
}

void JournalView::showChanges()
{
    const int row = selectedRow();
    const QList<FieldChange> changes = row >= 0 ? shown.at(row).changes : QList<FieldChange>();
    tabChanges->setRowCount(changes.size());
    for (int i = 0; i < changes.size(); ++i) {
        const FieldChange &c = changes.at(i);
        setRow(tabChanges, i,
               { c.block + QLatin1Char('.') + c.field, fieldValue(c, c.before), fieldValue(c, c.after) });
    }
    // Only an event with a recorded state can be restored. The row is tested first, as
    // shown.at(-1) would be out of range.
    btnRestore->setEnabled(row >= 0 && shown.at(row).hasState);
}

void JournalView::restoreSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // A copy, because the message boxes below run an event loop in which a new journal entry can
    // make reload() refill shown.
    const JournalEvent event = shown.at(row);
    Profile state;
    QString error;
    QStringList secrets;
    // Two things are needed: the configuration after the event, and the secret fields changed
    // since, which the user must be told about because the restore cannot bring them back.
    if (!journal.stateAfter(event.id, &state, &error) || !journal.secretsChangedSince(event.id, &secrets, &error)) {
        QMessageBox::warning(this, tr("恢复到此版本"), tr("无法读取此版本的配置：%1").arg(error));
        return;
    }
    // The comparison below works on the blocks the session holds for this module, so without an
    // open session or this block there is nothing to compare with.
    if (!session->isOpen() || !session->module(uid).hasBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1)) {
        QMessageBox::warning(this, tr("恢复到此版本"), tr("设备%1不在设备列表中：请先连接并搜索到它。").arg(uid));
        return;
    }
    // Cleared before both the comparison and the run, which use the same state, so neither of them
    // treats the device part as present.
    state.hasDevice = false;
    // What the restore would change, as the window knows the module now; the restore compares again itself.
    QStringList lines;
    for (const FieldChange &c : ProfileDiff::compare(state, DeviceBlocks::profileOf(session->module(uid))))
        lines << tr("%1.%2：%3 → %4").arg(c.block, c.field, fieldValue(c, c.before), fieldValue(c, c.after));
    const QString name = ModuleName::of(session->module(uid));
    const QString when = event.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A secret is never on record: the module keeps the one it holds.
    QString notes;
    for (const QString &field : qAsConst(secrets))
        notes += QStringLiteral("\n\n") + tr("%1与%2之后的不同，但不在记录中：设备保留现有的值。").arg(field, when);
    // With no differences no run is started, but the notes on secrets are still shown, as those
    // may differ.
    if (lines.isEmpty()) {
        QMessageBox::information(this, tr("恢复到此版本"),
                                 tr("%1的配置已与%2之后的版本相同。").arg(name, when) + notes);
        return;
    }
    if (!ConfirmBox::ask(this, tr("恢复到此版本"),
                         tr("将把%1恢复到%2之后的配置，改动：\n\n%3").arg(name, when, lines.join(QLatin1Char('\n')))
                             + notes,
                         tr("恢复")))
        return;
    // The run may end after this dialog has been deleted; the QPointer is then null and the
    // callback does nothing. The bool is ignored, so the list is reloaded on success and failure
    // alike.
    const QPointer<JournalView> self(this);
    runs->bringTo(WritePlan::Task::Restore, uid, state, QString(), [self](bool) {
        if (self)
            self->reload();
    });
}
