// SPDX-License-Identifier: Apache-2.0
#ifndef FORMRECORDS_H
#define FORMRECORDS_H

#include "prj/modbus/confrecords.h"
#include "prj/profile/profile.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class DevFormState;

namespace Ui {
class ConfDevUI;
}

// The form's fields as configuration records: what a write button sends and what the batch dialog
// takes "from the window". One reading of the fields, so both send the same thing.
class FormRecords
{
    Q_DECLARE_TR_FUNCTIONS(ConfDevUI)

public:
    explicit FormRecords(Ui::ConfDevUI *form);

    // The serial block with the stop bits as a count, as the module reports them.
    UART_CONF_V1 uart() const;
    // Sets the Ethernet fields of *conf from the form and returns the complaint of each address field
    // that holds no address; with DHCP on the module ignores them, so none is checked.
    QStringList eth(ETH_CONF_V1 *conf) const;
    CAN_CONF_V1 can() const;
    // False with the complaint when the client is switched on without a server.
    bool mqtt(MQTT_CONF_V1 *conf, QString *error) const;
    // The groups that hold values (none blank) as a profile; false with the first complaint.
    bool profile(const DevFormState &state, Profile *profile, QString *error) const;

private:
    Ui::ConfDevUI *ui;
};

#endif // FORMRECORDS_H
