// SPDX-License-Identifier: Apache-2.0
#ifndef MODBUSPORT_H
#define MODBUSPORT_H

#include "comm/lib/modbus/linesettings.h"
#include "comm/lib/modbus/rtulinetiming.h"
#include "comm/lib/modbus/rtuprobeline.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "comm/qtcompat.h"

#include <QElapsedTimer>
#include <QList>
#include <QModbusDataUnit>
#include <QModbusDevice>
#include <QMutex>
#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QModbusReply;
class QTimer;

// Modbus RTU master on one serial line. In queued mode (the default) requests wait in a FIFO and the task
// service sends them one at a time: the next request leaves only after the previous reply was handled.
// Each request waits as long as its frames take at the line's rate plus the margin given to connectPort.
// Modbus RTU answers carry no request number, so after a request that ended without its own answer the
// port waits until the line has fallen quiet before anything else leaves: whatever arrives meanwhile is
// dropped, and a late answer never completes another request (one that starts after a whole quiet
// time-out could not be told from a fresh answer on any RTU line). closePort and connectPort end every
// request of the connection with the reply-aborted error.
//
// Every request ends, whatever the line carries: the quiet wait ends after settleLimitFactor response
// time-outs even while bytes keep arriving (a line with noise on it is never quiet), and a request not
// ended by its replies within requestDeadlineMs() is ended as timed out.
//
// In probe mode (connectProbePort), for a scan of addresses that mostly stay silent, the requests go through
// an RtuProbeLine instead of Qt's client: a request ends as silent (time-out error) when no byte has arrived
// within its first-byte time-out, an answer that has started is read to its end, and a silent address is
// neither asked again nor followed by a wait for the line to be quiet, since the line has been quiet since
// the request ended. After an answer that is garbled, cut off or from another address the port waits for
// the quiet line as in the normal mode, over the first-byte time-out, so that the rest of it never passes
// for the next request's answer.
class ModbusPort : public VirModbusPort
{
    Q_OBJECT
    friend class TestModbusPort;

public:
    explicit ModbusPort(QObject *parent = nullptr);
    ~ModbusPort() override;

    Q_INVOKABLE QStringList getAllSerialPortInfo();

    Q_INVOKABLE int connectPort(QString portName);
    Q_INVOKABLE int connectPort(QString portName, int baud);
    Q_INVOKABLE int connectPort(QString portName, int baud, uchar devId);
    Q_INVOKABLE int connectPort(QString portName, int baud, uchar devId, QSerialPort::Parity parity);
    Q_INVOKABLE int connectPort(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                                QSerialPort::StopBits stopBits);
    Q_INVOKABLE int connectPort(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                                QSerialPort::StopBits stopBits, int commTimeOver);
    Q_INVOKABLE int connectPort(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                                QSerialPort::StopBits stopBits, int commTimeOver, bool enModbusTask);
    // The full form with the line's settings in one value.
    int connectPort(const LineSettings &line, int commTimeOver = LineSettings::responseMarginMs,
                    bool enModbusTask = true);
    // Opens the line in probe mode, queued; 0 opened, -1 not (the port is then closed). connectPort leaves
    // probe mode again.
    int connectProbePort(const LineSettings &line);
    bool isProbeMode() const;
    // The line is open (in either mode) and has not been lost.
    bool isOpen() const;

    Q_INVOKABLE void closePort() override;

    Q_INVOKABLE int writeData(uchar devId, QModbusDataUnit::RegisterType reqType, int startAddress, ushort cnt,
                              QVector<quint16> data, QString mcuUid);
    Q_INVOKABLE int readData(uchar devId, QModbusDataUnit::RegisterType reqType, int startAddress, ushort cnt,
                             QString mcuUid);

    Q_INVOKABLE int writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid) override;
    Q_INVOKABLE int writeHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data,
                                    QString mcuUid) override;
    Q_INVOKABLE int readHoldingReg(int startAddress, ushort cnt, QString mcuUid) override;
    Q_INVOKABLE int readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid) override;

    // The quiet wait after a request lasts at most this many of the request's response time-outs.
    static constexpr int settleLimitFactor = 3;
    // The longest the request being served may take from its first send to its completion: its tries,
    // each with a response time-out and a quiet wait of at most settleLimitFactor time-outs, and one
    // time-out more.
    int requestDeadlineMs() const;
    // The longest quiet wait: settleLimitFactor response time-outs, in probe mode of the longest answer.
    int settleLimitMs() const;

    Q_INVOKABLE void setRepeatTimes(int times);
    Q_INVOKABLE void setBaud(int baud);
    Q_INVOKABLE void setParity(QSerialPort::Parity parity);
    Q_INVOKABLE void setStopBits(QSerialPort::StopBits stopBits);

signals:
    // The open line failed under the port (its adapter unplugged, say): the port stops using it, every
    // request from now on is refused. Emitted once per connection, from the event loop.
    void lineLost_sig();

public slots:
    void rwFinishCb();
    void modbusTaskSer();

private slots:
    void uartErr(QModbusDevice::Error err);
    void lineActivity();
    void lineQuiet();
    void deadlinePassed();
    void probeEnded(const RtuProbeLine::Ending &ending);
    void probeLineLost();

private:
    void addMbReqData(MB_DATA data);
    bool getMbReqNewData(MB_DATA &out);
    // Queues the request, or in direct mode sends it at once (rw 1 read, 0 write).
    int request(int rw, uchar devId, const QModbusDataUnit &unit, const QString &mcuUid);
    // Holding-register writes always as function 16.
    QModbusReply *sendWrite(const QModbusDataUnit &unit, uchar devId);
    // Sends curMbData to the client with a response time-out that fits the line.
    void sendCurMbData();
    // Reports curMbData with err, as a reply that finished with that error would.
    void emitCurMbData(int err);
    // Holds every request back until nothing has arrived on the line for one response time-out of the
    // request that just ended; then the retry of curMbData (retryPending) or the next request goes.
    void waitLineQuiet();
    // Ends the request being served and every queued one with the reply-aborted error, each once.
    void abortAllRequests();
    // Has the task service run soon from the event loop, while the port is served.
    void scheduleTaskSer();
    // Disconnects and destroys the client; its pending reply finishes with the reply-aborted error.
    void dropClient();
    // Stops waiting for the reply in flight; the client finishes and deletes it later.
    void abandonPendingReply();
    // Leaves probe mode: the probe line is closed and dropped.
    void dropProbeLine();
    // A client or a probe line serves the requests (it may have lost its line since).
    bool hasLine() const;
    // What connectPort and connectProbePort do first: the previous connection ends with its requests. True
    // when an answer of the previous connection may still come on the same line.
    bool beginConnection(const LineSettings &line);
    // After a connect: the task service runs, and the line settles first when settleFirst.
    void connectionOpened(bool enModbusTask, bool settleFirst);

    std::unique_ptr<QModbusRtuSerialClient> modbusDevice;
    // Set in probe mode instead of modbusDevice.
    std::unique_ptr<RtuProbeLine> probeLine;
    // The module address of the requests that name none.
    uchar connectedDevId = 1;
    QList<MB_DATA> mbReqDataList;
    MB_DATA curMbData;
    bool waitReply = false;
    QMutex reqMutex;
    QTimer *taskTimer = nullptr;
    // Queued until the first connectPort chooses otherwise, so nothing is sent to a client that does not exist.
    bool queuedMode = true;
    int taskPeriod = 10;
    // Set on the first line error of a client, so a vanished line is logged and dropped once.
    bool lineLost = false;
    // Retries of a request the module left unanswered; the client itself never repeats a request.
    int repeatTimes = 1;
    int retriesLeft = 0;
    // Added to each request's transmission time for the module's turnaround: commTimeOver of connectPort.
    int respMarginMs = LineSettings::responseMarginMs;
    RtuLineTiming lineTiming;
    QPointer<QModbusReply> pendingReply;
    // The line may still carry answers to a request that ended without its own; quietTimer runs until
    // it has been silent for quietMs.
    bool settling = false;
    bool retryPending = false;
    int quietMs = 0;
    // The longest one send of curMbData waits for its answer.
    int tryMs = 0;
    QTimer *quietTimer = nullptr;
    QElapsedTimer settleClock;
    bool settleNoiseLogged = false;
    // Set once what arrived while the line settles has its row in the traffic record.
    bool lateAnswerRecorded = false;
    // Runs from the first send of curMbData to its completion.
    QTimer *deadlineTimer = nullptr;
    // Port name of the last client and whether it was dropped with an answer possibly still to come.
    QString lastPortName;
    bool staleAnswerPossible = false;
};

#endif // MODBUSPORT_H
