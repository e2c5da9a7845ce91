// SPDX-License-Identifier: Apache-2.0
#ifndef ETHPAGE_H
#define ETHPAGE_H

#include "ui/blockpage.h"

#include <QCoreApplication>

// The Ethernet block's page: DHCP and the five address fields, each with its mask and validator. With
// DHCP on the address rows are hidden, keeping their room.
class EthPage : public BlockPage
{
    Q_DECLARE_TR_FUNCTIONS(ConfDevUI)

public:
    explicit EthPage(Ui::ConfDevUI *form);

    // DHCP was switched.
    void dhcpChanged();

protected:
    void show(const Profile &profile) override;
    // A field that holds no address is named ("IP地址格式错误"); with DHCP on the module ignores them, so
    // none is checked. The address in use is not the form's and stays as it was.
    QStringList take(Profile *profile) const override;
    void clear() override;
    void unclear() override;
    QList<QWidget *> inputs() const override;
    QVector<Field> fields() const override;
    QStringList invalidFields() const override;

private:
    QList<QWidget *> addressRows() const;
};

#endif // ETHPAGE_H
