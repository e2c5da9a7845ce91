// SPDX-License-Identifier: Apache-2.0
#include "ui/editguard.h"

#include "confdevlog.h"
#include "prj/device/deviceblocks.h"
#include "prj/modbus/mbconvert.h"
#include "ui/blockpage.h"
#include "ui/formpages.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

const char *const logTag = "ui_editGuard";

quint32 bitOf(const BlockPage &page)
{
    return DeviceBlocks::of(page.block()).bit();
}

bool inProfile(const Profile &profile, const BlockPage &page)
{
    return profile.*DeviceBlocks::of(page.block()).inProfile;
}

// The configuration blocks that from holds, into *to.
void copyBlocks(const Profile &from, Profile *to)
{
    if (from.hasUart)
        to->uart = from.uart;
    if (from.hasEth)
        to->eth = from.eth;
    if (from.hasCan)
        to->can = from.can;
    if (from.hasMqtt) {
        to->mqtt = from.mqtt;
        to->keepPassword = from.keepPassword;
        to->keepDeviceSecret = from.keepDeviceSecret;
    }
    to->hasUart = to->hasUart || from.hasUart;
    to->hasEth = to->hasEth || from.hasEth;
    to->hasCan = to->hasCan || from.hasCan;
    to->hasMqtt = to->hasMqtt || from.hasMqtt;
}

// Underlined: a mark in the text itself, readable whatever the palette, that takes no more room (a bolder or
// slanted font would widen the field and move the form).
void setMarked(QWidget *w, bool marked, const QString &toolTip)
{
    if (!w || w->property("edited").toBool() == marked)
        return;
    QFont font;
    if (marked)
        font.setUnderline(true);
    // A font that sets nothing else takes the rest from the parent's.
    w->setFont(font);
    w->setToolTip(marked ? toolTip : QString());
    w->setProperty("edited", marked);
}

} // namespace

EditGuard::EditGuard(const std::vector<std::unique_ptr<BlockPage>> &formPages, QWidget *owner,
                     std::function<bool(quint32 bits)> writer)
    : QObject(owner)
    , pages(formPages)
    , window(owner)
    , write(std::move(writer))
{
    for (const auto &page : pages) {
        for (const BlockPage::Field &field : page->fields())
            watch(field.input);
    }
}

void EditGuard::watch(QWidget *input)
{
    if (auto *edit = qobject_cast<QLineEdit *>(input))
        connect(edit, &QLineEdit::textChanged, this, &EditGuard::markChanges);
    else if (auto *combo = qobject_cast<QComboBox *>(input))
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &EditGuard::markChanges);
    else if (auto *spin = qobject_cast<QSpinBox *>(input))
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &EditGuard::markChanges);
    else if (auto *doubleSpin = qobject_cast<QDoubleSpinBox *>(input))
        connect(doubleSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &EditGuard::markChanges);
    else if (auto *check = qobject_cast<QCheckBox *>(input))
        connect(check, &QCheckBox::toggled, this, &EditGuard::markChanges);
}

void EditGuard::markChanges()
{
    const QString toolTip = tr("已修改，尚未写入设备");
    for (const auto &page : pages) {
        const QStringList changed = page->changedFields();
        for (const BlockPage::Field &field : page->fields()) {
            const bool marked = changed.contains(QLatin1String(field.name));
            setMarked(field.input, marked, toolTip);
            setMarked(field.label, marked, toolTip);
        }
        // Also the fields that do not show: the button names what its write would change.
        const QStringList captions = changedCaptions(*page, false);
        page->writeButton()->setToolTip(captions.isEmpty() ? QString()
                                                           : tr("有修改尚未写入设备：%1").arg(captions.join(tr("、"))));
    }
}

QStringList EditGuard::changedCaptions(const BlockPage &page, bool hiddenOnly) const
{
    const QStringList changed = page.changedFields();
    QStringList captions;
    for (const BlockPage::Field &field : page.fields()) {
        if (!changed.contains(QLatin1String(field.name)))
            continue;
        const bool hidden = !field.input->isVisibleTo(window);
        const QString caption = field.label ? field.label->text() : QLatin1String(field.name);
        if (!hiddenOnly)
            captions << (hidden ? tr("%1（未显示）").arg(caption) : caption);
        else if (hidden)
            captions << caption;
    }
    return captions;
}

QString EditGuard::hiddenNote() const
{
    QStringList blocks;
    for (const auto &page : pages) {
        const QStringList hidden = changedCaptions(*page, true);
        if (!hidden.isEmpty())
            blocks << FormPages::fieldsText(page->block(), hidden);
    }
    return blocks.isEmpty() ? QString() : QLatin1Char('\n') + tr("窗口中未显示的修改：%1").arg(blocks.join(tr("；")));
}

void EditGuard::takeHeld()
{
    for (const auto &page : pages) {
        if (!(heldBits & bitOf(*page)) || page->isBlank())
            continue;
        // A field without a valid value keeps the file's.
        Profile taken = held;
        if (page->read(&taken).isEmpty())
            held = taken;
    }
}

void EditGuard::show(const DEV_INFO &info, quint32 renewed)
{
    const bool same = !shown.mcuUid.isEmpty() && info.mcuUid == shown.mcuUid;
    // With an import in the form, the edits made since go along with it to the module selected now.
    if (heldBits && !same)
        heldBits |= changedBits();
    takeHeld();
    heldBits &= ~renewed;
    const Profile blocks = DeviceBlocks::profileOf(info);
    for (const auto &page : pages) {
        const quint32 bit = bitOf(*page);
        if (!info.hasBlock(DeviceBlocks::of(page->block()).readFunc))
            page->blank();
        else if (heldBits & bit) {
            page->fill(blocks);
            page->load(held);
        } else if (!(same && !(renewed & bit) && page->isChanged())) {
            page->fill(blocks);
        } else {
            keepEdits(*page, blocks);
        }
    }
    shown = info;
    markChanges();
}

// The edits stay over a refill of their module, unless the module now holds just what they say (a batch run
// wrote them from the form): then nothing of them is left to write.
void EditGuard::keepEdits(BlockPage &page, const Profile &blocks)
{
    Profile edited = blocks;
    // A field being typed cannot be compared; the edits stay as they are.
    if (!page.read(&edited).isEmpty())
        return;
    const QJsonObject before = page.values();
    page.fill(blocks);
    if (page.values() != before)
        page.load(edited);
}

void EditGuard::blank(bool keepImport)
{
    if (keepImport) {
        takeHeld();
    } else {
        heldBits = 0;
        held = Profile();
    }
    for (const auto &page : pages)
        page->blank();
    shown = DEV_INFO();
    markChanges();
}

void EditGuard::hold(const Profile &profile)
{
    takeHeld();
    copyBlocks(profile, &held);
    for (const auto &page : pages) {
        if (!inProfile(profile, *page))
            continue;
        heldBits |= bitOf(*page);
        // With no module shown the file's values are the ones edits are compared with.
        if (shown.mcuUid.isEmpty())
            page->fill(profile);
        else if (!page->isBlank())
            page->load(profile);
    }
    markChanges();
}

bool EditGuard::holdsImport() const
{
    return heldBits != 0;
}

QString EditGuard::moduleId() const
{
    return shown.mcuUid;
}

quint32 EditGuard::changedBits() const
{
    quint32 bits = 0;
    for (const auto &page : pages) {
        if (page->isChanged())
            bits |= bitOf(*page);
    }
    return bits;
}

bool EditGuard::hasChanges() const
{
    return !shown.mcuUid.isEmpty() && changedBits() != 0;
}

EditGuard::Choice EditGuard::ask(quint32 bits) const
{
    // Every changed field by name, those the window does not show now too.
    QStringList fields;
    for (const auto &page : pages) {
        if (bits & bitOf(*page))
            fields << tr("%1：%2").arg(DeviceBlocks::of(page->block()).name(),
                                       changedCaptions(*page, false).join(tr("、")));
    }
    QMessageBox box(QMessageBox::Question, tr("未写入的修改"),
                    tr("设备%1（%2）有修改尚未写入设备：\n%3\n\n写入这些修改，还是放弃？")
                        .arg(MbConvert::modelText(shown.commData), shown.mcuUid, fields.join(QLatin1Char('\n'))),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, window);
    box.button(QMessageBox::Save)->setText(tr("写入"));
    box.button(QMessageBox::Discard)->setText(tr("放弃修改"));
    box.button(QMessageBox::Cancel)->setText(tr("取消"));
    // A stray Enter or Escape changes nothing.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Save))
        return Choice::Write;
    if (box.clickedButton() == box.button(QMessageBox::Discard))
        return Choice::Discard;
    return Choice::Cancel;
}

EditGuard::Outcome EditGuard::settle(const std::function<void()> &next)
{
    if (writing)
        return Outcome::Stay;
    if (!hasChanges())
        return Outcome::Proceed;
    const quint32 bits = changedBits();
    switch (ask(bits)) {
    case Choice::Cancel:
        CDLOG_INFO(logTag) << "unwritten changes kept, action cancelled";
        return Outcome::Stay;
    case Choice::Discard:
        CDLOG_INFO(logTag) << "unwritten changes discarded";
        for (const auto &page : pages)
            page->revert();
        heldBits = 0;
        held = Profile();
        markChanges();
        return Outcome::Proceed;
    case Choice::Write:
        break;
    }
    if (!write(bits))
        return Outcome::Stay;
    writing = true;
    afterWrite = next;
    return Outcome::Writing;
}

void EditGuard::proceed(const std::function<void()> &action)
{
    if (settle(action) == Outcome::Proceed)
        action();
}

void EditGuard::writeEnded(bool ok)
{
    if (!writing)
        return;
    writing = false;
    const std::function<void()> next = std::move(afterWrite);
    afterWrite = nullptr;
    // A write not confirmed keeps the changes, and the action waits for the user.
    if (ok && next)
        next();
}
