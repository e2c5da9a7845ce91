// SPDX-License-Identifier: Apache-2.0
#ifndef PTYPAIR_H
#define PTYPAIR_H

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A pair of connected pseudo-terminals made by socat, standing in for a serial line: what is written on
// one end is read on the other. The ends are symlinks with names unique to this process and pair, in a
// temporary directory, so parallel tests never share a pty or a serial-port lock file.
//
//     PtyPair line;
//     QVERIFY(line.start());
//     port.connectPort(line.nearEnd(), ...);      // the tool's side
//     sim.startSerial(line.farEnd(), {...});      // the simulator's side (DevSimProcess)
//
// stop() (also run by the destructor) kills socat, which closes both ends: to the program on either end the
// line vanishes, like a pulled USB adapter.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();

    // Starts socat and waits until both links exist. False when socat is missing or too slow.
    bool start(int timeoutMs = 10000);
    void stop();
    bool isRunning() const;

    QString nearEnd() const;
    QString farEnd() const;

private:
    QTemporaryDir dir;
    QProcess socat;
    QString nearPath;
    QString farPath;
};

#endif // PTYPAIR_H
