// SPDX-License-Identifier: Apache-2.0
#ifndef LINESCANNER_H
#define LINESCANNER_H

#include "comm/lib/modbus/linescanplan.h"
#include "comm/lib/modbus/linesettings.h"
#include "comm/lib/modbus/serialportfault.h"
#include "prj/modbus/confrecords.h"
#include "prj/modbus/virmbfunction.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class AsciiToRtuSwitch;
class UartMbFunction;

// Finds the modules on one RS-485 line: for each line setting of a plan, in its order, the line is opened
// in probe mode (ModbusPort::connectProbePort) and the device data block is read at every address of the
// plan, one address after the other. An answer that the response analysis accepts (identification letters
// and layout version) lists its module with the setting and the address; a module listed already (by its
// id: a module may also take a frame at another number of stop bits) is not listed again.
//
// A silent address costs its first-byte time-out, about 23 ms at 9600 bit/s, so addresses 1-247 take about
// 6 s per setting, noise on the line or not: noise is dropped and counted (Progress::noiseBytes), and an
// address whose answer is lost in it is silent. With the ASCII-to-RTU switch each address first gets the switch command
// on the closed line, then the module's 300 ms to switch, before its probe.
//
//     LineScanner scanner(func);
//     connect(&scanner, &LineScanner::moduleFound, ...);
//     connect(&scanner, &LineScanner::finished, ...);
//     LineScanner::Options options;
//     options.portName = QStringLiteral("/dev/ttyUSB0");
//     scanner.start(options);
class LineScanner : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString portName;
        LineScanPlan plan;
        // End the scan at the first module found.
        bool firstOnly = false;
        // Send the ASCII-to-RTU switch to each address before its probe.
        bool asciiSwitch = false;
    };

    // Where the scan is: the probe just sent.
    struct Progress
    {
        LineScanPlan::Setting setting;
        int address = 0;
        // The address's place in the plan's list (from 1), of count.
        int position = 0;
        int count = 0;
        // The probe's place in the whole scan (from 1), of total.
        int index = 0;
        int total = 0;
        // Modules listed so far.
        int found = 0;
        // Bytes of line noise dropped so far: waiting or arriving between frames, or frames that are no answer.
        qint64 noiseBytes = 0;
    };

    struct Found
    {
        QString mcuUid; // lower case, as the module names itself
        LineSettings line; // the port, the setting it answered at and its address
        DEV_COMM_DATA_A000_V1 commData {};
    };

    explicit LineScanner(UartMbFunction *func, QObject *parent = nullptr);
    ~LineScanner() override;

    // False while a scan runs, or for a plan without a setting or an address.
    bool start(const Options &options);
    // Ends the scan once the probe under way is over (with the switch: once its switch and probe are);
    // finished follows, cancelled.
    void cancel();
    // Ends the scan at once, for a line being closed: nothing more is reported.
    void abort();
    bool isRunning() const;
    // The modules listed by the last scan, in the order found.
    QList<Found> found() const;
    // The line at the current setting and address: that of the probe just sent, while a scan runs.
    LineSettings currentLine() const;
    // Bytes of line noise the last scan dropped (so far, while it runs).
    qint64 noiseBytes() const;

signals:
    void progress(const LineScanner::Progress &progress);
    void moduleFound(const LineScanner::Found &module);
    // From the event loop. ok: the scan went through its plan (or to its first module); otherwise error says
    // why, and fault too when the line could not be opened. The line is closed.
    void finished(bool ok, const QString &error, const SerialPortFault &fault);

private:
    void openSetting();
    void nextProbe();
    void sendProbe();
    void switchSent(bool sent, const SerialPortFault &fault);
    void onReply(const VirMbFunction::Reply &reply);
    void finish(bool ok, const QString &error, const SerialPortFault &fault = SerialPortFault());

    UartMbFunction *func;
    std::unique_ptr<AsciiToRtuSwitch> asciiSwitch;
    Options opts;
    QVector<LineScanPlan::Setting> settings;
    int settingIndex = 0;
    int addressIndex = 0;
    int probesDone = 0;
    bool running = false;
    // Counts the scans started and aborted, so that the end of one never touches the next.
    quint64 runs = 0;
    bool cancelled = false;
    bool probing = false;
    // What the probe under way found, until its end.
    bool answered = false;
    Found answer;
    // The port's count of noise when the scan began.
    qint64 noiseAtStart = 0;
    QList<Found> modules;
};

Q_DECLARE_METATYPE(LineScanner::Progress)
Q_DECLARE_METATYPE(LineScanner::Found)

#endif // LINESCANNER_H
