// SPDX-License-Identifier: Apache-2.0
#ifndef DEVSIMPROCESS_H
#define DEVSIMPROCESS_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// confdev-devsim running as a child process: the simulated module on the far end of a line.
//
//     DevSimProcess sim;
//     QVERIFY(sim.startSerial(line.farEnd(), {"--baud", "19200", "--silent"}));
//     ...
//     QTRY_VERIFY(sim.hasLine("command save"));
//
// start() passes its arguments unchanged (any side, e.g. {"--udp", ...}) and waits for the simulator's
// "ready" line on stderr. The destructor (and stop()) ends the process and waits for it: first asked to
// end, so that a simulated bus removes its link, then killed if it is still there.
class DevSimProcess
{
public:
    DevSimProcess();
    ~DevSimProcess();

    bool start(const QStringList &args, int timeoutMs = 10000);
    // start() with "--serial <port>" in front of args.
    bool startSerial(const QString &port, const QStringList &args = {}, int timeoutMs = 10000);
    // start() with "--bus <link>" in front of args: the simulator makes the line and offers it at link.
    bool startBus(const QString &link, const QStringList &args = {}, int timeoutMs = 10000);
    // For a simulator started elsewhere (inside a namespace by NetNs::start()): waits until it has said
    // "ready" on stderr, reading that much of it; false when it ended or timeoutMs passed first.
    static bool waitUntilReady(QProcess *process, int timeoutMs = 10000);
    void stop();
    bool isRunning() const;

    // Everything the simulator printed on stdout so far (its write and command reports), one entry a line.
    QStringList lines();
    bool hasLine(const QString &line);
    // What it printed on stderr so far.
    QByteArray diagnostics();

private:
    void collect();

    QProcess proc;
    QByteArray out;
    QByteArray err;
};

#endif // DEVSIMPROCESS_H
