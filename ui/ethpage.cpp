// SPDX-License-Identifier: Apache-2.0
#include "ui/ethpage.h"

#include "prj/modbus/addrtext.h"
#include "ui/ipaddrvalidator.h"
#include "ui_confdevui.h"

namespace {

// Moves the Ethernet settings between a profile's eth block and the form's widgets. show() writes
// the block into the form and take() reads it back, with AddrText converting each address both
// ways. The DHCP check box governs the rest: while it is ticked, address errors are not reported
// and dhcpChanged() hides the address rows.
void keepRoomWhenHidden(QWidget *w)
{
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

} // namespace

EthPage::EthPage(Ui::ConfDevUI *form)
    : BlockPage(form, DeviceBlocks::Eth)
{
    // Typed as written, without an input mask's blanks in the groups: the validator keeps the form.
    for (QLineEdit *edit : { ui->ltxIpAddr, ui->ltxtMask, ui->ltxGetway, ui->ltxtDns1, ui->ltxtDns2 }) {
        // The edit is the validator's parent, so Qt deletes the two together.
        edit->setValidator(new IpAddrValidator(edit));
        edit->setMaxLength(IpAddrValidator::maxLength);
        edit->setPlaceholderText(QStringLiteral("255.255.255.0"));
    }
    // Ticking DHCP hides the address rows; they keep their room, so the check box and the write button stay
    // where the user clicked.
    for (QWidget *w : addressRows())
        keepRoomWhenHidden(w);
    // One protocol only: nothing to choose.
    ui->cbxEthProtocol->hide();
    ui->labEthProtocol->hide();
}

// Labels and inputs together, without the DHCP check box: it has to stay in sight so that DHCP can
// be switched off again.
QList<QWidget *> EthPage::addressRows() const
{
    return { ui->labIpAddr, ui->ltxIpAddr, ui->labMask,  ui->ltxtMask, ui->labGetway,
             ui->ltxGetway, ui->labDns1,   ui->ltxtDns1, ui->labDns2,  ui->ltxtDns2 };
}

QList<QWidget *> EthPage::inputs() const
{
    return { ui->cboEthDhcp, ui->ltxIpAddr, ui->ltxtMask, ui->ltxGetway, ui->ltxtDns1, ui->ltxtDns2 };
}

// The names are also what invalidFields() returns, so a name changed here changes its result too.
QVector<BlockPage::Field> EthPage::fields() const
{
    return { { "dhcpEn", ui->cboEthDhcp, ui->label_36 }, { "ip", ui->ltxIpAddr, ui->labIpAddr },
             { "mask", ui->ltxtMask, ui->labMask },      { "gateway", ui->ltxGetway, ui->labGetway },
             { "dns1", ui->ltxtDns1, ui->labDns1 },      { "dns2", ui->ltxtDns2, ui->labDns2 } };
}

QStringList EthPage::invalidFields() const
{
    // With DHCP on the addresses are not used, as take() does not complain of them either.
    if (ui->cboEthDhcp->isChecked())
        return {};
    QStringList invalid;
    for (const Field &field : fields()) {
        // The cast gives null for the DHCP check box, which has no text to parse and is skipped.
        auto *edit = qobject_cast<QLineEdit *>(field.input);
        bool ok = false;
        if (edit)
            AddrText::textToIp(edit->text(), &ok);
        if (edit && !ok)
            invalid << QLatin1String(field.name);
    }
    return invalid;
}

void EthPage::show(const Profile &profile)
{
    const ETH_CONF_V1 &conf = profile.eth;
    ui->cboEthDhcp->setChecked(conf.dhcpEn);
    ui->ltxIpAddr->setText(AddrText::ipToText(conf.ip));
    ui->ltxtMask->setText(AddrText::ipToText(conf.mask));
    ui->ltxGetway->setText(AddrText::ipToText(conf.gateway));
    ui->ltxtDns1->setText(AddrText::ipToText(conf.dns1));
    ui->ltxtDns2->setText(AddrText::ipToText(conf.dns2));
}

QStringList EthPage::take(Profile *profile) const
{
    ETH_CONF_V1 &conf = profile->eth;
    // Fixed values, since the form offers no choice of protocol.
    conf.protoA = 1;
    conf.protoB = 1;
    // Set before the loop below, which reads it to decide whether a bad address counts.
    conf.dhcpEn = ui->cboEthDhcp->isChecked() ? 1 : 0;
    // The pointers lead into the caller's profile, so the loop fills it directly. QT_TR_NOOP only
    // marks a text for translation; tr() looks it up when the error is added.
    const struct
    {
        QLineEdit *edit;
        quint32 *field;
        const char *badText;
    } fields[] = {
        { ui->ltxIpAddr, &conf.ip, QT_TR_NOOP("IP地址格式错误") },
        { ui->ltxtMask, &conf.mask, QT_TR_NOOP("子网掩码格式错误") },
        { ui->ltxGetway, &conf.gateway, QT_TR_NOOP("网关格式错误") },
        { ui->ltxtDns1, &conf.dns1, QT_TR_NOOP("DNS1格式错误") },
        { ui->ltxtDns2, &conf.dns2, QT_TR_NOOP("DNS2格式错误") },
    };
    QStringList bad;
    for (const auto &f : fields) {
        bool ok = false;
        *f.field = AddrText::textToIp(f.edit->text(), &ok);
        // For an IP text that does not parse, dhcpEn 0 adds the IP message, while dhcpEn 1 adds
        // nothing.
        if (!ok && !conf.dhcpEn)
            bad << tr(f.badText);
    }
    return bad;
}

void EthPage::clear()
{
    ui->cboEthDhcp->setChecked(false);
    for (QLineEdit *edit : { ui->ltxIpAddr, ui->ltxtMask, ui->ltxGetway, ui->ltxtDns1, ui->ltxtDns2 })
        edit->clear();
}

// Nothing to undo: clear() only resets values.
void EthPage::unclear() { }

void EthPage::dhcpChanged()
{
    const bool staticAddr = !ui->cboEthDhcp->isChecked();
    for (QWidget *w : addressRows())
        w->setVisible(staticAddr);
}
