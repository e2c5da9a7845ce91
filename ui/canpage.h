// SPDX-License-Identifier: Apache-2.0
#ifndef CANPAGE_H
#define CANPAGE_H

#include "ui/blockpage.h"

#include <QCoreApplication>

// The CAN block's page: the node address and the bit rate (the protocol has one value).
class CanPage : public BlockPage
{
    Q_DECLARE_TR_FUNCTIONS(ConfDevUI)

public:
    explicit CanPage(Ui::ConfDevUI *form);

    void loadFactory(const Profile &factory) override;

protected:
    void show(const Profile &profile) override;
    QStringList take(Profile *profile) const override;
    void clear() override;
    void unclear() override;
    QList<QWidget *> inputs() const override;
    QVector<Field> fields() const override;
};

#endif // CANPAGE_H
