// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICTAP_H
#define TRAFFICTAP_H

#include <QByteArray>
#include <QString>

struct MB_DATA;
struct ReceivedDatagram;
class QHostAddress;

// The one call at each point where a port sends or receives, recording into TrafficRecorder::global().
// While nobody watches each returns after one atomic load, so the ports pay nothing for it.
class TrafficTap
{
public:
    // The ASCII-to-RTU command, written raw to the line.
    static void serialSent(const QString &portName, const QByteArray &bytes);
    // The RTU frame the port's client put on the line for request.
    static void rtuRequestSent(const QString &portName, const MB_DATA &request);
    // request ended without an answer begun in time.
    static void rtuTimedOut(const QString &portName, const MB_DATA &request);
    // What arrived for request: its answer (own), or an answer cut off, which the port dropped.
    static void rtuAnswerReceived(const QString &portName, const MB_DATA &request, const QByteArray &bytes, bool own);
    // Something arrived while the port waited for the line to fall quiet after lastRequest ended: an
    // answer nobody waits for any more, dropped; the row has none of its bytes.
    static void rtuLateAnswer(const QString &portName, const MB_DATA &lastRequest);

    // A datagram sent from local:localPort (the adapter it left by) to to:port; written is the send's result.
    static void udpSent(const QHostAddress &local, quint16 localPort, const QByteArray &datagram,
                        const QHostAddress &to, quint16 port, qint64 written);
    // A datagram as it was received, with both ends' addresses.
    static void udpReceived(const ReceivedDatagram &datagram);
    // The request frame given up after its last try, and a received datagram whose answer was dropped.
    static void udpTimeOut(const QByteArray &requestFrame);
    static void udpLateAnswer(const ReceivedDatagram &datagram);
};

#endif // TRAFFICTAP_H
