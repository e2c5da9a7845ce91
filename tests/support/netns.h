// SPDX-License-Identifier: Apache-2.0
#ifndef NETNS_H
#define NETNS_H

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A small network of namespaces for one test: names unique to this process, veth links between them,
// processes started inside them. The calling thread can be moved into one of them (the PC side), so
// nothing the code under test sends ever reaches this machine's own interfaces. The destructor moves
// the thread back, ends every process and removes every namespace, also after a failed test.
class NetNs
{
public:
    NetNs();
    ~NetNs();
    NetNs(const NetNs &) = delete;
    NetNs &operator=(const NetNs &) = delete;

    // Namespaces need root and iproute2.
    static bool available();

    // Creates the namespace "<unique prefix>-<role>" and returns its name, or an empty string.
    QString addNamespace(const QString &role);
    // A veth pair, ifA in nsA with addressA and ifB in nsB with addressB (CIDR, e.g. "10.1.0.1/24"),
    // both up and passing traffic. An empty address leaves that end without one.
    bool addLink(const QString &nsA, const QString &ifA, const QString &addressA, const QString &nsB,
                 const QString &ifB, const QString &addressB);
    // The segment most tests use: the PC's namespace ("pc", eth0 10.1.0.1/24) linked to the modules' ("mod", m0
    // 10.1.0.2/24); their names go to *pc and *mod.
    bool addPcSegment(QString *pc, QString *mod);
    // Runs "ip netns exec ns <args>" to its end; true when it exits with 0.
    bool exec(const QString &ns, const QStringList &args);
    // Starts "ip netns exec ns program args"; the process is ended by the destructor.
    QProcess *start(const QString &ns, const QString &program, const QStringList &args);
    // Moves the calling thread into ns until leave() or the destructor.
    bool enter(const QString &ns);
    void leave();
    // Runs what inside ns and returns to the current namespace: sockets created there stay there.
    bool runIn(const QString &ns, const std::function<void()> &what);

    QString lastError() const;

private:
    bool ip(const QStringList &args);
    bool waitUntilUp(const QString &ns, const QString &ifName);
    bool switchTo(const QString &path);

    QString prefix;
    QStringList namespaces;
    QVector<QProcess *> processes;
    int originalNs = -1;
    QString error;
};

#endif // NETNS_H
