// SPDX-License-Identifier: Apache-2.0
#include "ui/blockpage.h"

#include "prj/profile/profilecodec.h"
#include "ui_confdevui.h"

#include <QWidget>

// Runs the life of one block's form page through the hooks a derived page supplies: show() and
// take() move a record to and from the widgets, clear() and unclear() blank and restore them.
// Filling and loading both lift the blank state first, but only fill() moves the baseline. Changes
// are found by turning the baseline and the widgets' present values into JSON records and
// comparing them field by field.
BlockPage::BlockPage(Ui::ConfDevUI *form, DeviceBlocks::Id block)
    : ui(form)
    , id(block)
{
}

BlockPage::~BlockPage() = default;

DeviceBlocks::Id BlockPage::block() const
{
    return id;
}

QPushButton *BlockPage::writeButton() const
{
    switch (id) {
    case DeviceBlocks::Uart:
        return ui->btnWUartConf;
    case DeviceBlocks::Eth:
        return ui->btnWEthConf;
    case DeviceBlocks::Can:
        return ui->btnWCanConf;
    case DeviceBlocks::Mqtt:
        return ui->btnWEthMqtt;
    // The device block has no write button, so callers get nullptr for it.
    case DeviceBlocks::Device:
        break;
    }
    return nullptr;
}

void BlockPage::unblank()
{
    // Inputs are re-enabled only when leaving the blank state; loading over shown values leaves
    // their enabled state alone.
    if (!blanked)
        return;
    unclear();
    for (QWidget *w : inputs())
        w->setEnabled(true);
    blanked = false;
}

void BlockPage::fill(const Profile &profile)
{
    load(profile);
    // What the page reads back, so that a field the widgets show otherwise than the record (a stop-bit code,
    // an address in another form) does not count as changed.
    baseline = Profile();
    take(&baseline);
    based = true;
}

void BlockPage::load(const Profile &profile)
{
    unblank();
    show(profile);
}

void BlockPage::loadFactory(const Profile &factory)
{
    load(factory);
}

QStringList BlockPage::read(Profile *profile) const
{
    Profile p = *profile;
    const QStringList complaints = take(&p);
    if (complaints.isEmpty()) {
        p.*DeviceBlocks::of(id).inProfile = true;
        *profile = p;
    }
    return complaints;
}

void BlockPage::blank()
{
    clear();
    for (QWidget *w : inputs())
        w->setEnabled(false);
    blanked = true;
    // The old baseline stays stored but no longer counts: after blank(), a load() alone gives no
    // changed fields, and revert() does nothing until the next fill().
    based = false;
}

bool BlockPage::isBlank() const
{
    return blanked;
}

QJsonObject BlockPage::recordOf(const Profile &profile) const
{
    Profile p = profile;
    // Marked on a copy before encoding, since a fresh Profile or the baseline need not have this
    // block flagged as present.
    p.*DeviceBlocks::of(id).inProfile = true;
    const QString key = QLatin1String(DeviceBlocks::of(id).profileKey);
    return ProfileCodec::toJsonObject(p, true).value(key).toObject();
}

QJsonObject BlockPage::values() const
{
    Profile now;
    take(&now);
    return recordOf(now);
}

QStringList BlockPage::invalidFields() const
{
    return {};
}

QStringList BlockPage::changedFields() const
{
    if (blanked || !based)
        return {};
    const QJsonObject current = values();
    const QJsonObject base = recordOf(baseline);
    const QStringList invalid = invalidFields();
    QStringList changed;
    for (const QString &field : ProfileCodec::fieldNames(QLatin1String(DeviceBlocks::of(id).profileKey))) {
        // An invalid field counts even if what could be read of it equals the baseline.
        if (current.value(field) != base.value(field) || invalid.contains(field))
            changed << field;
    }
    return changed;
}

bool BlockPage::isChanged() const
{
    return !changedFields().isEmpty();
}

void BlockPage::revert()
{
    if (!blanked && based)
        show(baseline);
}
