// SPDX-License-Identifier: Apache-2.0
#include "ui/dialogreplace.h"

#include "prj/device/deviceblocks.h"
#include "prj/journal/journal.h"
#include "prj/plan/writeplan.h"
#include "prj/profile/profilediff.h"
#include "prj/profile/profilefile.h"
#include "prj/profile/sitefile.h"
#include "prj/session/devicesession.h"
#include "ui/modulename.h"
#include "ui/sessionsettings.h"
#include "ui/windowruns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plans the transfer of a failed module's configuration onto a new one and starts its writing. A
// change of source, path, failed module or force box leads to updatePlan, which loads the old
// configuration, builds the plan, prints it and sets the button. That plan member is the shared
// state: replace hands on the plan last shown and builds none itself, so whatever changes an input
// has to go through updatePlan. The run reports back to replaced, which may also put the new id
// into the site file.
const char *const folderDialog = "replace";

} // namespace

DialogReplace::DialogReplace(DeviceSession *deviceSession, WindowRuns *windowRuns, const QString &uid, QWidget *parent)
    : QDialog(parent)
    , session(deviceSession)
    , runs(windowRuns)
    , newUid(uid)
{
    setObjectName(QStringLiteral("DialogReplace"));
    setWindowTitle(tr("替换设备：%1").arg(ModuleName::of(session->module(newUid))));
    resize(720, 480);
    cbxSource = new QComboBox(this);
    cbxSource->setObjectName(QStringLiteral("cbxReplaceSource"));
    cbxSource->addItem(tr("变更记录"), FromJournal);
    cbxSource->addItem(tr("备份文件夹"), FromBackup);
    cbxSource->addItem(tr("站点文件"), FromSite);
    ltxPath = new QLineEdit(this);
    ltxPath->setObjectName(QStringLiteral("ltxReplacePath"));
    btnBrowse = new QPushButton(tr("浏览…"), this);
    btnBrowse->setObjectName(QStringLiteral("btnReplaceBrowse"));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(ltxPath, 1);
    pathRow->addWidget(btnBrowse);
    cbxOld = new QComboBox(this);
    cbxOld->setObjectName(QStringLiteral("cbxReplaceOld"));
    // An id the source does not offer can be typed; updatePlan checks its form before anything is
    // loaded for it.
    cbxOld->setEditable(true);
    chkForce = new QCheckBox(tr("新设备不是出厂设置时也替换"), this);
    chkForce->setObjectName(QStringLiteral("chkReplaceForce"));
    txtPlan = new QPlainTextEdit(this);
    txtPlan->setObjectName(QStringLiteral("txtReplacePlan"));
    txtPlan->setReadOnly(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // The accept role only places the button. The box's accepted signal is not connected, so a
    // click leads to replace and the dialog stays open until the run has succeeded.
    btnReplace = buttons->addButton(tr("替换"), QDialogButtonBox::AcceptRole);
    btnReplace->setObjectName(QStringLiteral("btnReplace"));

    auto *form = new QFormLayout;
    form->addRow(tr("新设备："), new QLabel(ModuleName::full(session->module(newUid), false, 0), this));
    form->addRow(tr("原配置来自："), cbxSource);
    form->addRow(tr("文件："), pathRow);
    form->addRow(tr("故障设备："), cbxOld);
    form->addRow(QString(), chkForce);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(txtPlan, 1);
    layout->addWidget(buttons);

    // Connected only after the lists are filled and the widgets exist: adding the first item to a
    // combo box already changes its index, and sourceChanged uses widgets created further down.
    connect(cbxSource, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DialogReplace::sourceChanged);
    connect(ltxPath, &QLineEdit::editingFinished, this, &DialogReplace::sourceChanged);
    connect(btnBrowse, &QPushButton::clicked, this, &DialogReplace::browse);
    connect(cbxOld, &QComboBox::currentTextChanged, this, &DialogReplace::updatePlan);
    connect(chkForce, &QCheckBox::toggled, this, &DialogReplace::updatePlan);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnReplace, &QPushButton::clicked, this, &DialogReplace::replace);
    // Nothing has been emitted yet, so the first list of modules, the enabled state of the path
    // row and the first plan come from this call.
    sourceChanged();
}

void DialogReplace::browse()
{
    const QString start = SessionSettings::folder(QLatin1String(folderDialog));
    const QString path = cbxSource->currentData().toInt() == FromBackup
        ? QFileDialog::getExistingDirectory(this, tr("选择备份文件夹"), start)
        : QFileDialog::getOpenFileName(this, tr("选择站点文件"), start, tr("站点文件 (*.json)"));
    // An empty path means the user cancelled; the path and the remembered folder stay as they
    // were.
    if (path.isEmpty())
        return;
    SessionSettings::setFolder(QLatin1String(folderDialog), path);
    ltxPath->setText(path);
    // Setting the text in code does not emit editingFinished, so the module list has to be
    // refreshed by hand.
    sourceChanged();
}

// Refills the list of failed modules from the chosen source, then has the plan made anew. A source
// that cannot be read only gives an empty list here; once an id is typed, loadOld tells the reason
// through the plan text.
void DialogReplace::sourceChanged()
{
    const int source = cbxSource->currentData().toInt();
    ltxPath->setEnabled(source != FromJournal);
    btnBrowse->setEnabled(source != FromJournal);
    QStringList uids;
    const QString path = ltxPath->text();
    if (source == FromJournal) {
        Journal journal;
        QString error;
        const QString journalPath = session->journalPath();
        if (QFileInfo::exists(journalPath) && journal.open(journalPath, &error))
            journal.modules(&uids, &error);
    } else if (source == FromBackup) {
        for (const QString &name : QDir(path).entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name)) {
            // A backup is known by its file name alone, which has to be a module id; other JSON
            // files in the folder are passed over. Lower case matches the form updatePlan gives a
            // typed id.
            if (SiteFile::isModuleId(QFileInfo(name).completeBaseName()))
                uids << QFileInfo(name).completeBaseName().toLower();
        }
    } else {
        QByteArray text;
        Site site;
        QString error;
        QStringList errors;
        if (ProfileFile::read(path, &text, &error) && SiteFile::fromJson(text, &site, &errors))
            uids = site.modules.keys();
    }
    // The new module may be on record itself, but it cannot stand in for itself.
    uids.removeAll(newUid);
    const QString kept = cbxOld->currentText();
    // Clearing and filling the box would emit currentTextChanged at each step and load a
    // configuration for each passing text. With the signals blocked, the plan is made once, after
    // the list is complete.
    cbxOld->blockSignals(true);
    cbxOld->clear();
    cbxOld->addItems(uids);
    // The earlier choice stays if the new source has it too, or if the source offers nothing, so a
    // typed id outlives an empty list. Otherwise the first module is taken: with "b" kept and "a",
    // "c" offered, "a" is chosen.
    cbxOld->setCurrentText(uids.contains(kept) || uids.isEmpty() ? kept : uids.first());
    cbxOld->blockSignals(false);
    updatePlan();
}

// Reads the source afresh at each call, so the plan follows the journal or file as it is now. On
// failure the reason is in why and config is not to be used.
bool DialogReplace::loadOld(const QString &oldUid, Profile *config, QString *why) const
{
    const int source = cbxSource->currentData().toInt();
    if (source == FromJournal) {
        Journal journal;
        return journal.open(session->journalPath(), why) && journal.lastKnown(oldUid, config, why);
    }
    // For a backup the field holds a folder, and the file in it follows from the id; for a site
    // file the field holds the file itself.
    const QString path = source == FromBackup ? ReplacementPlan::backupFile(ltxPath->text(), oldUid) : ltxPath->text();
    QByteArray text;
    if (!ProfileFile::read(path, &text, why))
        return false;
    return source == FromBackup ? ReplacementPlan::fromBackup(text, oldUid, config, why)
                                : ReplacementPlan::fromSite(text, oldUid, config, why);
}

void DialogReplace::updatePlan()
{
    // Pasted ids may carry spaces or capitals; the lookups below use the trimmed lower-case form.
    const QString oldUid = cbxOld->currentText().trimmed().toLower();
    QString why;
    ReplacementPlan::Input input;
    input.oldUid = oldUid;
    input.newUid = newUid;
    input.force = chkForce->isChecked();
    input.newRead = DeviceBlocks::profileOf(session->module(newUid));
    // The registry holds the modules the last search found: one that answered it has not failed.
    const DEV_INFO old = session->module(oldUid);
    // A module still marked as restarting is not counted as answering, although the registry holds
    // it.
    input.oldAnswers = session->hasModule(oldUid) && !old.restarting;
    // The form of the id is checked first, so that no file or journal is searched for a half-typed
    // one. A non-empty why marks from here on that there is nothing to plan with.
    if (!SiteFile::isModuleId(oldUid)) {
        why = tr("请选择或输入故障设备的ID（24位十六进制数字）");
    } else if (!loadOld(oldUid, &input.oldConfig, &why)) {
        why = tr("无法读取故障设备的配置：%1").arg(why);
    }
    QStringList lines;
    if (why.isEmpty()) {
        plan = ReplacementPlan::make(input);
        // Refusals do not hide the changes: both are listed, so the user sees what would be
        // written even while the replacement is refused.
        if (!plan.refusals.isEmpty())
            lines << tr("不能替换：") << plan.refusals;
        if (!plan.changes.isEmpty()) {
            lines << tr("新设备将写入：");
            // A secret field is reported as changed, without its old or new value.
            for (const FieldChange &c : plan.changes)
                lines << (c.secret ? tr("%1.%2：（已更改）").arg(c.block, c.field)
                                   : tr("%1.%2：%3 → %4")
                                         .arg(c.block, c.field, ProfileDiff::shown(c, c.before, false),
                                              ProfileDiff::shown(c, c.after, false)));
        } else if (plan.ok()) {
            lines << tr("新设备已是故障设备的配置。");
        }
        if (!plan.notes.isEmpty())
            lines << tr("说明：") << plan.notes;
    } else {
        // Drops the plan of an earlier input; otherwise replace could still write that one under
        // the id now in the box.
        plan = ReplacementPlan();
        plan.refusals << why;
        lines << why;
    }
    txtPlan->setPlainText(lines.join(QLatin1Char('\n')));
    btnReplace->setEnabled(plan.ok() && session->isOpen());
}

void DialogReplace::replace()
{
    if (!plan.ok())
        return;
    // Id and site path are taken now and carried through the run, because the fields can still be
    // edited while it goes on.
    const QString oldUid = cbxOld->currentText().trimmed().toLower();
    const QString sitePath = cbxSource->currentData().toInt() == FromSite ? ltxPath->text() : QString();
    // The dialog may be gone when the run ends; the callback then does nothing.
    const QPointer<DialogReplace> self(this);
    // The button is disabled only if the run was taken on, which keeps a second click from
    // starting another. If it was not, the button stays usable for a new try.
    if (runs->bringTo(WritePlan::Task::Replace, newUid, plan.profile, oldUid, [self, oldUid, sitePath](bool ok) {
            if (self)
                self->replaced(oldUid, sitePath, ok);
        }))
        btnReplace->setEnabled(false);
}

void DialogReplace::replaced(const QString &oldUid, const QString &sitePath, bool ok)
{
    // After a failed run the dialog stays open with its plan, so the user can try again.
    if (!ok) {
        btnReplace->setEnabled(true);
        return;
    }
    // The path is empty unless the configuration came from a site file, and then no question is
    // asked.
    if (!sitePath.isEmpty()
        && QMessageBox::question(this, tr("更新站点文件"),
                                 tr("站点文件%1中仍是故障设备%2。改为新设备%3吗？文件的其余内容不变。")
                                     .arg(QDir::toNativeSeparators(sitePath), oldUid, newUid),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes) {
        QString error;
        if (ReplacementPlan::updateSiteFile(sitePath, oldUid, newUid, &error))
            emit hint(tr("站点文件已更新：%1，%2 改为 %3").arg(QDir::toNativeSeparators(sitePath), oldUid, newUid));
        else
            QMessageBox::warning(this, tr("更新站点文件"), tr("站点文件没有更新：%1").arg(error));
    }
    // Reached also when the site file was left alone or could not be updated: the module itself
    // has been replaced by then.
    accept();
}
