// SPDX-License-Identifier: Apache-2.0
#ifndef MODBUSPORT_H
#define MODBUSPORT_H

#include "comm/lib/modbus/linesettings.h"
#include "comm/lib/modbus/rtuline.h"
#include "comm/lib/modbus/rtulinetiming.h"
#include "comm/lib/modbus/virmodbusport.h"

#include <QElapsedTimer>
#include <QList>
#include <QModbusDataUnit>
#include <QModbusDevice>
#include <QMutex>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QTimer;

// Modbus RTU master on one serial line, over an RtuLine. In queued mode (the default) requests wait in a FIFO
// and the task service sends them one at a time: the next request leaves only after the previous one was
// handled. Each request waits for its answer to begin as long as its frame takes at the line's rate plus the
// margin given to connectPort. Noise on the line (bytes between frames, frames that are no answer) is
// dropped and counted by the line, never taken for an answer or a lost line. Modbus RTU answers carry no
// request number, so after a request that ended without its own answer the port waits until the line has
// fallen quiet before anything else leaves: whatever arrives meanwhile is dropped, and a late answer never
// completes another request (one that starts after a whole quiet time-out could not be told from a fresh
// answer on any RTU line). closePort and connectPort end every request of the connection with the
// reply-aborted error.
//
// Every request ends, whatever the line carries: the quiet wait ends after settleLimitFactor response
// time-outs even while bytes keep arriving (a line with noise on it is never quiet), and a request not
// ended by its replies within requestDeadlineMs() is ended as timed out.
//
// In probe mode (connectProbePort), for a scan of addresses that mostly stay silent, the module's turnaround
// allowed is a few milliseconds instead of the margin (RtuLineTiming::defaultTurnaroundMs), and the next
// request leaves at once, without a retry or a wait for a quiet line: noise and the answers of others are
// dropped and counted (lineNoiseBytes), and an answer cut off has had its whole length to end before the
// probe ended.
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
    // Bytes of line noise dropped since the port was made.
    qint64 lineNoiseBytes() const;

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
    // The line ended the request being served.
    void rwFinishCb(const RtuLine::Ending &ending);
    void modbusTaskSer();

private slots:
    // The line failed under the port.
    void uartErr(const QString &error);
    void lineActivity();
    void lineQuiet();
    void deadlinePassed();

private:
    void addMbReqData(MB_DATA data);
    bool getMbReqNewData(MB_DATA &out);
    // Queues the request (rw 1 read, 0 write); in direct mode the service sends it at once when the line is
    // free, and it is refused (-1) while another is out.
    int request(int rw, uchar devId, const QModbusDataUnit &unit, const QString &mcuUid);
    // Sends curMbData on the line.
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
    // Closes and drops the line.
    void dropLine();
    // A line serves the requests (it may have been lost since).
    bool hasLine() const;
    // What connectPort and connectProbePort do first: the previous connection ends with its requests. True
    // when an answer of the previous connection may still come on the same line.
    bool beginConnection(const LineSettings &line);
    // Opens the line for the connection begun; false when it cannot be opened.
    bool openLine(const LineSettings &line, int turnaroundMs, bool wholeAnswerLate);
    // After a connect: the task service runs, and the line settles first when settleFirst.
    void connectionOpened(bool enModbusTask, bool settleFirst);

    std::unique_ptr<RtuLine> rtuLine;
    bool probeMode = false;
    // The module address of the requests that name none.
    uchar connectedDevId = 1;
    QList<MB_DATA> mbReqDataList;
    MB_DATA curMbData;
    bool waitReply = false;
    QMutex reqMutex;
    QTimer *taskTimer = nullptr;
    // Queued until the first connectPort chooses otherwise, so nothing is sent on a line that does not exist.
    bool queuedMode = true;
    int taskPeriod = 10;
    // Set when the line failed, so a vanished line is logged and dropped once.
    bool lineLost = false;
    // Retries of a request the module left unanswered.
    int repeatTimes = 1;
    int retriesLeft = 0;
    // Added to each request's transmission time for the module's turnaround: commTimeOver of connectPort.
    int respMarginMs = LineSettings::responseMarginMs;
    RtuLineTiming lineTiming;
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
    // Port name of the last line and whether it was dropped with an answer possibly still to come.
    QString lastPortName;
    bool staleAnswerPossible = false;
    qint64 noiseOfDroppedLines = 0;
};

#endif // MODBUSPORT_H
