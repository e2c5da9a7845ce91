// SPDX-License-Identifier: Apache-2.0
#include "ui/canpage.h"

#include "confdevlog.h"
#include "ui/comboitems.h"
#include "ui_confdevui.h"

#include <QSignalBlocker>

namespace {

// Moves the CAN node address and bit rate between a profile record and two widgets. The
// constructor ties rates to the combo box items once, after which show() and take() work with
// numbers, not item texts.
const char *const logTag = "ui_confDev";

} // namespace

CanPage::CanPage(Ui::ConfDevUI *form)
    : BlockPage(form, DeviceBlocks::Can)
{
    // Rates pair with the form's items by position, so reordering only one side would make a text
    // stand for another rate.
    ComboItems::setValues(ui->cbxCanBaud, { 1000, 800, 500, 250, 125, 100, 50, 20, 10 });
}

QList<QWidget *> CanPage::inputs() const
{
    // The protocol box is listed so that blanking disables it too, although fields() has no entry
    // for it.
    return { ui->cbxCanProtocol, ui->sbxCanSetDevAddr, ui->cbxCanBaud };
}

void CanPage::loadFactory(const Profile &factory)
{
    load(factory);
    ui->cbxCanProtocol->setCurrentText(QStringLiteral("QV-CAN V1"));
}

QVector<BlockPage::Field> CanPage::fields() const
{
    return { { "devAddr", ui->sbxCanSetDevAddr, ui->label_45 }, { "baudKbps", ui->cbxCanBaud, ui->label_46 } };
}

void CanPage::show(const Profile &profile)
{
    ui->sbxCanSetDevAddr->setValue(profile.can.devAddr);
    ComboItems::selectValue(ui->cbxCanBaud, int(profile.can.baudKbps));
}

QStringList CanPage::take(Profile *profile) const
{
    CAN_CONF_V1 conf {};
    conf.devAddr = quint16(ui->sbxCanSetDevAddr->value());
    const QVariant rate = ui->cbxCanBaud->currentData();
    // With no item selected currentData() is invalid, and the rate stays 0 from the initialiser.
    if (rate.isValid())
        conf.baudKbps = quint16(rate.toUInt());
    else
        CDLOG_WARN(logTag) << "un checked can baud.";
    profile->can = conf;
    return {};
}

void CanPage::clear()
{
    blankSpin(ui->sbxCanSetDevAddr);
    // Keeps the switch to no selection from reaching slots as if the user had chosen something.
    const QSignalBlocker quiet(ui->cbxCanBaud);
    ui->cbxCanBaud->setCurrentIndex(-1);
}

void CanPage::unclear()
{
    unblankSpin(ui->sbxCanSetDevAddr);
}
