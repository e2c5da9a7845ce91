// SPDX-License-Identifier: Apache-2.0
#ifndef UDPRESPONDER_H
#define UDPRESPONDER_H

#include "tools/devsim/simmodule.h"

#include <QByteArray>
#include <QHash>
#include <QNetworkDatagram>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>
#include <QUdpSocket>
#include <QVector>

#include <memory>
#include <vector>

// How the simulator's Ethernet side answers.
struct UdpResponderConfig
{
    int modules = 1; // modules behind the one socket, ids counted up from the configured one
    bool broadcastReply = false; // answer to 255.255.255.255:52445, as a module on another subnet must
    // Fault switches: a reply whose check is off by one, or whose header reads "JY".
    bool badCheck = false;
    bool wrongHeader = false;
    // Requests (read or write) whose start address is this block: each module leaves the first one
    // unanswered, or every one; -1 for none.
    int dropFirstBlock = -1;
    int neverAnswerBlock = -1;
    bool quiet = false; // no "reply:" line for each datagram sent
    // Datagrams lost on the segment: this percentage of requests and, independently, of replies is dropped,
    // decided by a generator started from lossSeed, so a run can be repeated.
    int lossPercent = 0;
    quint32 lossSeed = 1;
};

// The Ethernet side of the simulated modules: takes request frames from UDP port 52685, and every
// module addressed by its id (or by the all-modules id) answers with a reply frame of one block, the
// echoed request PDU and its response from the module's register map. Several modules answer one
// after another in one burst.
class UdpResponder : public QObject
{
    Q_OBJECT
public:
    UdpResponder(const SimModuleConfig &module, const UdpResponderConfig &config);

    // Binds the port; false with the reason in *error.
    bool start(QString *error);

private slots:
    void readRequests();

private:
    void handle(const QNetworkDatagram &request);
    void reply(const QNetworkDatagram &request, const QByteArray &frame);
    QByteArray replyFrame(SimModule *module, const QByteArray &pdu) const;
    // Whether the module lets this request go unanswered, by the drop switches.
    bool drops(int moduleIndex, const QByteArray &pdu);
    bool lost();

    UdpResponderConfig cfg;
    std::vector<std::unique_ptr<SimModule>> modules;
    QHash<QByteArray, int> moduleById;
    std::vector<bool> droppedFirst;
    QUdpSocket socket;
    QRandomGenerator lossGenerator;
};

#endif // UDPRESPONDER_H
