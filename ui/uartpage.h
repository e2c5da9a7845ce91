// SPDX-License-Identifier: Apache-2.0
#ifndef UARTPAGE_H
#define UARTPAGE_H

#include "ui/blockpage.h"

#include <QCoreApplication>

// The serial block's page: protocol, rate, stop bits, parity, address, and the ASCII protocol's automatic
// sending, whose rows show only where they mean something.
class UartPage : public BlockPage
{
    Q_DECLARE_TR_FUNCTIONS(ConfDevUI)

public:
    explicit UartPage(Ui::ConfDevUI *form);

    // The protocol changed: the ASCII rows show for the ASCII protocol only.
    void protocolChanged();
    // The automatic sending was switched: its interval shows while it is on.
    void autoSendChanged();

protected:
    void show(const Profile &profile) override;
    QStringList take(Profile *profile) const override;
    void clear() override;
    void unclear() override;
    QList<QWidget *> inputs() const override;
    QVector<Field> fields() const override;

private:
    void showAsciiRows(bool shown);
};

#endif // UARTPAGE_H
