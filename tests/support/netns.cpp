// SPDX-License-Identifier: Apache-2.0
#include "tests/support/netns.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Builds a test network from kernel namespaces by running the ip tool, and moves the calling
// thread between them with setns(). Namespaces come first, then the links between them, then
// processes started inside or a thread moved in by enter() or runIn(). The object remembers the
// namespaces and processes it made and the thread's first namespace, and the destructor undoes
// them from these lists. Failed setup commands leave their output in error. This counter, together
// with the process id, keeps the names of several fixtures apart.
int nextFixture = 0;

QString ipPath()
{
    // Looked up once per process, and only in these directories, not in the PATH. The absolute
    // path also serves for the ip commands run inside a namespace.
    static const QString path = QStandardPaths::findExecutable(
        QStringLiteral("ip"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin") });
    return path;
}

QString netnsPath(const QString &ns)
{
    // "ip netns add" leaves an entry of this name here; opening it gives the descriptor that
    // setns() takes.
    return QStringLiteral("/run/netns/") + ns;
}

} // namespace

// In process 4711 the second fixture gets the prefix "cd4711x1", and its role "pc" becomes the
// namespace "cd4711x1-pc".
NetNs::NetNs()
    : prefix(QStringLiteral("cd%1x%2").arg(QCoreApplication::applicationPid()).arg(nextFixture++))
{
}

NetNs::~NetNs()
{
    // The thread and the processes must be out before the names are deleted: a namespace lives on
    // without its name as long as something still runs in it.
    leave();
    for (QProcess *process : qAsConst(processes)) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
        delete process;
    }
    for (auto it = namespaces.crbegin(); it != namespaces.crend(); ++it)
        ip({ QStringLiteral("netns"), QStringLiteral("del"), *it });
}

bool NetNs::available()
{
    return geteuid() == 0 && !ipPath().isEmpty();
}

QString NetNs::addNamespace(const QString &role)
{
    const QString name = prefix + QLatin1Char('-') + role;
    if (!ip({ QStringLiteral("netns"), QStringLiteral("add"), name }))
        return QString();
    // Remembered before the loopback is brought up, so the destructor deletes the namespace even
    // if that next step fails.
    namespaces.append(name);
    if (!exec(name,
              { ipPath(), QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up") }))
        return QString();
    return name;
}

bool NetNs::addPcSegment(QString *pc, QString *mod)
{
    *pc = addNamespace(QStringLiteral("pc"));
    *mod = addNamespace(QStringLiteral("mod"));
    return !pc->isEmpty() && !mod->isEmpty()
        && addLink(*pc, QStringLiteral("eth0"), QStringLiteral("10.1.0.1/24"), *mod, QStringLiteral("m0"),
                   QStringLiteral("10.1.0.2/24"));
}

bool NetNs::addLink(const QString &nsA, const QString &ifA, const QString &addressA, const QString &nsB,
                    const QString &ifB, const QString &addressB)
{
    // One command places each end in its own namespace, so a name like eth0 has to be unique only
    // there.
    if (!ip({ QStringLiteral("link"), QStringLiteral("add"), ifA, QStringLiteral("netns"), nsA, QStringLiteral("type"),
              QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), ifB, QStringLiteral("netns"),
              nsB }))
        return false;
    const QVector<QStringList> ends { { nsA, ifA, addressA }, { nsB, ifB, addressB } };
    for (const QStringList &end : ends) {
        if (!end.at(2).isEmpty()
            && !exec(end.at(0),
                     { ipPath(), QStringLiteral("addr"), QStringLiteral("add"), end.at(2), QStringLiteral("dev"),
                       end.at(1) }))
            return false;
        if (!exec(end.at(0),
                  { ipPath(), QStringLiteral("link"), QStringLiteral("set"), end.at(1), QStringLiteral("up") }))
            return false;
    }
    // Waits only after both ends are set up, because a veth end has no carrier while its peer is
    // down.
    return waitUntilUp(nsA, ifA) && waitUntilUp(nsB, ifB);
}

// The kernel brings a veth end's queue into service only when its link watch reports the carrier,
// a little after "link set up" returns; a datagram sent before that is dropped without a word.
bool NetNs::waitUntilUp(const QString &ns, const QString &ifName)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        QProcess process;
        // -o puts the link on one line, and the spaces in " state UP " keep the interface flags,
        // which also contain UP, from matching. With 200 tries and 25 ms between them, the wait
        // lasts at least 5 seconds before it fails.
        process.start(ipPath(),
                      { QStringLiteral("-n"), ns, QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show"),
                        QStringLiteral("dev"), ifName });
        if (process.waitForFinished(10000) && process.readAllStandardOutput().contains(" state UP "))
            return true;
        QThread::msleep(25);
    }
    error = QStringLiteral("%1 in %2 did not come up").arg(ifName, ns);
    return false;
}

bool NetNs::exec(const QString &ns, const QStringList &args)
{
    return ip(QStringList { QStringLiteral("netns"), QStringLiteral("exec"), ns } + args);
}

QProcess *NetNs::start(const QString &ns, const QString &program, const QStringList &args)
{
    auto *process = new QProcess;
    // The list owns the process from here on, even if the start fails, so the caller must not
    // delete it.
    processes.append(process);
    process->start(ipPath(), QStringList { QStringLiteral("netns"), QStringLiteral("exec"), ns, program } + args);
    // Confirms only that ip itself started; whether it could run the program shows later in the
    // process's state. The process is returned even on failure, with the reason in error.
    if (!process->waitForStarted(5000))
        error = process->errorString();
    return process;
}

bool NetNs::enter(const QString &ns)
{
    // Only the first enter() saves the namespace, so after several of them leave() still returns
    // to where the thread began. thread-self matters because setns() moves just the calling
    // thread, not the whole process.
    if (originalNs < 0) {
        originalNs = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (originalNs < 0) {
            error = QStringLiteral("cannot open own network namespace");
            return false;
        }
    }
    return switchTo(netnsPath(ns));
}

void NetNs::leave()
{
    if (originalNs < 0)
        return;
    setns(originalNs, CLONE_NEWNET);
    close(originalNs);
    // Marks the thread as home, so that a second leave(), such as the destructor's, does nothing.
    originalNs = -1;
}

bool NetNs::runIn(const QString &ns, const std::function<void()> &what)
{
    // Uses a descriptor of its own instead of originalNs, so it also works after enter() and
    // returns to that namespace.
    const int here = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (here < 0 || !switchTo(netnsPath(ns))) {
        if (here >= 0)
            close(here);
        return false;
    }
    what();
    // A false result can therefore also mean that what ran but the thread could not get back.
    const bool back = setns(here, CLONE_NEWNET) == 0;
    close(here);
    return back;
}

QString NetNs::lastError() const
{
    return error;
}

bool NetNs::ip(const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ipPath(), args);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("ip %1: %2").arg(args.join(' '), QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

bool NetNs::switchTo(const QString &path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    const bool ok = setns(fd, CLONE_NEWNET) == 0;
    // The descriptor is needed only for the switch; the thread itself then keeps the namespace in
    // use.
    close(fd);
    if (!ok)
        error = QStringLiteral("setns %1 failed").arg(path);
    return ok;
}
