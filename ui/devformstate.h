// SPDX-License-Identifier: Apache-2.0
#ifndef DEVFORMSTATE_H
#define DEVFORMSTATE_H

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QWidget>

struct DEV_INFO;

namespace Ui {
class ConfDevUI;
}

// The four settings groups of the form, each either holding one module's block or blank. A blank
// group shows no value at all (so nothing of another module or zeros stand as this module's) and
// cannot be edited; the MQTT group is hidden instead.
class DevFormState
{
    Q_DECLARE_TR_FUNCTIONS(ConfDevUI)

public:
    enum Group { UartGroup, EthGroup, CanGroup, MqttGroup };

    explicit DevFormState(Ui::ConfDevUI *form);

    // Makes a group editable and ready to take values.
    void ready(Group group);
    void blank(Group group);
    void blankAll();
    // False while the group is blank.
    bool isReady(Group group) const;

    // One line for the hint box naming what the module lacks or what was not read from it;
    // empty when every group is filled.
    static QString missingText(const DEV_INFO &info);

private:
    QList<QWidget *> inputs(Group group) const;

    Ui::ConfDevUI *ui;
};

#endif // DEVFORMSTATE_H
