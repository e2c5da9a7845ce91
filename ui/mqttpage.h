// SPDX-License-Identifier: Apache-2.0
#ifndef MQTTPAGE_H
#define MQTTPAGE_H

#include "ui/blockpage.h"

#include <QCoreApplication>
#include <QString>

// The MQTT block's page, the group box on the form's right: the client switch, publishing, the server and
// the credentials of its type (a general broker, or the cloud platform's product key, device name and
// secret). Blank, the group stays where it is, empty and disabled, so the form does not move.
class MqttPage : public BlockPage
{
    Q_DECLARE_TR_FUNCTIONS(ConfDevUI)

public:
    explicit MqttPage(Ui::ConfDevUI *form);

    // The server type changed to text: the page of its credentials shows; false for a text of no type.
    bool typeChanged(const QString &text);
    // The publish mode changed to text: the interval row names its meaning or hides; false for a text of no
    // mode.
    bool pubModeChanged(const QString &text);

protected:
    // A secret the profile leaves out (keepPassword, keepDeviceSecret) keeps what the form holds.
    void show(const Profile &profile) override;
    // A client switched on without a server would only retry in vain on the module: named.
    QStringList take(Profile *profile) const override;
    void clear() override;
    void unclear() override;
    QList<QWidget *> inputs() const override;
    QVector<Field> fields() const override;
};

#endif // MQTTPAGE_H
