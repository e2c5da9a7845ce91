// SPDX-License-Identifier: Apache-2.0
#ifndef UNOPENABLEPORT_H
#define UNOPENABLEPORT_H

#include "tests/support/portholderprocess.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A serial port that does not open, for each cause the tools tell apart. Whatever it made goes with it.
//
//     UnopenablePort port;
//     QVERIFY(port.make(UnopenablePort::Held, line.nearEnd()));   // confdev-portholder has the pty
//     ...                                                         // open port.name(): "held by another program"
//
// Root opens a node whatever its mode, so Denied shows its cause only to an unprivileged user: start the
// program that opens it with opener(), which as root runs a copy of it as nobody.
class UnopenablePort
{
public:
    enum Cause {
        Absent, // a name beside the pty, where nothing is
        Held, // the pty itself, held open by another process
        Denied, // a node that its mode closes to everyone
        File, // a regular file
    };

    // pty: an existing pseudo-terminal, the near end of a PtyPair.
    bool make(Cause cause, const QString &pty);
    QString name() const;
    // The command that starts program so that it meets the cause, program first: for Denied as root,
    // setpriv and a copy of program in a folder every user may enter, wherever the build lies; empty when
    // that copy failed.
    QStringList opener(const QString &program);
    // Gives a process started with opener() what it needs as nobody: an environment without paths of
    // this tree (TestEnv::unprivilegedEnvironment) and a working folder it may enter. Nothing otherwise.
    void setUpProcess(QProcess *process) const;

private:
    // In /tmp, whatever TMPDIR says: the copy must be reachable for nobody.
    QTemporaryDir folder { QStringLiteral("/tmp/confdev-port-XXXXXX") };
    PortHolderProcess holder;
    Cause made = Absent;
    QString port;
};

#endif // UNOPENABLEPORT_H
