// SPDX-License-Identifier: Apache-2.0
#ifndef WINDOWLINK_H
#define WINDOWLINK_H

#include <QObject>
#include <QString>

class DeviceSession;
class DialogChoseConnPort;
class QPushButton;
class QStatusBar;
class QWidget;
class SerialPortFault;
class WindowActions;

// Opens the interface the connection dialog chose, with what the window shows of it meanwhile: the interface
// button's caption, the buttons' state, the status bar, the hint box, and a box when the serial port cannot be
// opened or the Ethernet port is held by another program.
class WindowLink : public QObject
{
    Q_OBJECT
public:
    WindowLink(DeviceSession *session, DialogChoseConnPort *dialog, QPushButton *interfaceButton,
               WindowActions *actions, QStatusBar *status, QWidget *window);

    // The dialog was confirmed: the interface button names the choice.
    void chosen();
    // Opens the interface chosen.
    void open();

signals:
    void hint(const QString &text);
    // The interface is open; over Ethernet a search is to follow, over the serial line the module's read.
    void ethernetOpened();
    void serialOpened();

private:
    void openEthernet();
    void openSerial();
    void serialFailed(const SerialPortFault &fault);

    DeviceSession *session;
    DialogChoseConnPort *dialog;
    QPushButton *interfaceButton;
    WindowActions *actions;
    QStatusBar *status;
    QWidget *window;
};

#endif // WINDOWLINK_H
