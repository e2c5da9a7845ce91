// SPDX-License-Identifier: Apache-2.0
#ifndef PORTHOLDERPROCESS_H
#define PORTHOLDERPROCESS_H

#include <QProcess>
#include <QString>

// A second process (confdev-portholder) that holds a serial port open, for the "port in use" cases.
//
//     PortHolderProcess holder;
//     QVERIFY(holder.start(line.nearEnd()));
//     ...                                        // the port is taken
//     QVERIFY(holder.stop());                    // and free again
//
// stop() (also run by the destructor) asks the holder to end and waits: it closes the port the way a
// program ending normally does, so the port's exclusive flag and its lock file go with it. A killed
// holder would leave both behind: a pseudo-terminal keeps the flag while its master is open, and only
// root could open it again.
class PortHolderProcess
{
public:
    PortHolderProcess();
    ~PortHolderProcess();

    // Starts the holder and waits until it has the port open. False when it could not open it.
    bool start(const QString &port, int timeoutMs = 10000);
    // True when the holder let the port go and ended normally (or never ran).
    bool stop();

private:
    QProcess proc;
};

#endif // PORTHOLDERPROCESS_H
