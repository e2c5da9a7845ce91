// SPDX-License-Identifier: Apache-2.0
#ifndef FLEETENGINE_H
#define FLEETENGINE_H

#include "prj/modbus/virmbfunction.h"
#include "prj/profile/profile.h"
#include "prj/profile/profilediff.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

class ModbusPortForUdpBroadcast;
class VirModbusPort;

// Runs one task on many modules through a function object: finds the modules of the segment, reads a
// module's profile, applies a profile (writes its blocks, saves once, reads every written block back and
// compares), saves or restarts. A module counts as done only when its last step was answered (for a write:
// when the read-back matches); every module gets exactly one result, failures do not stop the others.
//
// Over Ethernet nothing times out by itself, so the engine gives every request its own time-out and a
// bounded number of attempts, and keeps many modules in flight at once; a lost datagram costs one
// attempt, not the module. Over the serial line the port times out and retries by itself; the engine
// sends a module's requests one after the other, waits for each completion, tries a request again only
// after a time-out of the line and gives up on one that the port has not ended within
// Options::operationTimeoutMs. A write that fails half-way names the blocks the module confirmed.
//
// Anyone on the segment can answer in a module's name. When the port reports that a module's answers
// cannot all be its own (VirModbusPort::mbConflict_sig), the module fails ("answers inconsistently"):
// its read is not taken and a write to it is not verified; nothing is sent to a module known so from
// the search before. So that the module's own answer can still expose one that beat it, a module's
// success over Ethernet is told only one request time-out after its last request went out.
//
//     FleetEngine engine(func, func->mbPort, FleetEngine::Transport::Ethernet);
//     connect(&engine, &FleetEngine::moduleFinished, ...);
//     connect(&engine, &FleetEngine::finished, ...);
//     engine.start(FleetEngine::Task::Write, targets);
//
// The engine must be created after func has connected its port (the function objects do so in their
// constructors): it counts the port's completions after func has announced what they carried. While a
// write runs, func does not save after each block (setSaveAfterWrite); the engine restores the setting.
class FleetEngine : public QObject
{
    Q_OBJECT
public:
    enum class Transport {
        Serial, // one module at the address the port was connected with
        Ethernet,
    };

    enum class Task {
        Read, // every block the module's interfaces have, into Result::profile
        Write, // Target::profile's blocks, the save command (Options::save), then the read-back
        Save,
        Restart,
        // Reads Target::profile's blocks and compares them field by field; writes only the blocks that
        // differ (none with Options::checkOnly), saves once when it wrote, then reads them back.
        Apply,
    };

    struct Options
    {
        // Time-out of one request; 0 waits for the port's own completion (serial). Over Ethernet longer than
        // the port's own time-out of one send (300 ms): by the next try the port has given the unanswered
        // send up, or else the next answer would settle the old send, and the new one, given up later,
        // would hold back the module's answers after it until this try, too, had run out.
        int requestTimeoutMs = 350;
        // Sendings of one request, the first included.
        int attempts = 8;
        // Modules with requests in flight at once: about 200 requests, what one receive buffer of the
        // kernel's default size holds in answers.
        int parallelModules = 64;
        // Write: send the save command after the blocks.
        bool save = true;
        // Apply: compare only and send no write.
        bool checkOnly = false;
        // Search: the all-modules read is sent again this often during the wait, so that a module whose
        // request or answer was lost is found by a later one.
        int searchRepeatMs = 200;
        // Serial: the longest one request may take, whatever the line does. The port ends every request
        // well within this; it holds only if the port did not.
        int operationTimeoutMs = 120000;
    };

    struct Target
    {
        // The module's id; over the serial line any id (the module names itself when identified).
        QString mcuUid;
        // Known from a search: the identification step is skipped.
        bool identified = false;
        DEV_COMM_DATA_A000_V1 commData;
        // Write: the blocks to apply (device and read-only fields are ignored).
        Profile profile;
    };

    struct Result
    {
        QString mcuUid; // lower case, as the module names itself
        bool ok = false;
        QString error; // why not ok, naming the step ("eth write: no answer after 8 attempts")
        bool identified = false;
        DEV_COMM_DATA_A000_V1 commData;
        // Read and search: the blocks read; write: the blocks read back.
        Profile profile;
        // Write: the address written; otherwise the address in use when it was read.
        QString ip;
        // Apply: the fields that differed (the module's value before, the wanted one after), and whether
        // a block was written for them (with Options::checkOnly: would be). profile holds the module's
        // blocks after the run.
        QList<FieldChange> diff;
        bool changed = false;
    };

    FleetEngine(VirMbFunction *func, VirModbusPort *port, Transport transport, QObject *parent = nullptr);
    ~FleetEngine() override;

    void setOptions(const Options &options);
    Options options() const;

    // Starts task on every target (over the serial line: the first); results arrive through
    // moduleFinished, then finished. One run at a time: start and search are refused while one is on.
    void start(Task task, const QList<Target> &targets);
    // Ethernet: searches the segment for waitMs, reading each found module's Ethernet block when
    // readEthernet; finished comes after the wait, once every found module has its result.
    void search(int waitMs, bool readEthernet);
    bool isRunning() const;
    // Modules not started yet are dropped from the run; those in flight finish their task, then
    // finished comes. results() then holds only the modules that ran.
    void cancel();
    // The results of the last run: in target order, or by ascending id after a search.
    QList<Result> results() const;

signals:
    void progress(int done, int total);
    // Do not start another run from here: the engine is still inside its own loop.
    void moduleFinished(const FleetEngine::Result &result);
    // From the event loop after the last result; a new run may be started from here.
    void finished();

private slots:
    void onAnalysis(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid);
    void onCompletion(MB_DATA curMbData, QString mcuUid);
    void onConflict(QString mcuUid, QString detail);
    void onTick();

private:
    // Settle: done and successful, waiting out the request time-out for answers that contradict.
    enum class Step { Identify, PreRead, Write, Save, Verify, Command, Read, Settle, Done };
    enum class Kind {
        ReadDev,
        ReadUart,
        ReadEth,
        ReadCan,
        ReadMqtt,
        WriteUart,
        WriteEth,
        WriteCan,
        WriteMqtt,
        SaveCmd,
        RestartCmd
    };

    struct Request
    {
        Kind kind;
        int attempt = 0;
        qint64 deadline = 0;
        // The register blocks this request's completions come from, and those seen in this attempt, in order.
        QVector<quint16> blocks;
        QVector<quint16> seen;
        int err = 0;
        // Serial: the module refused with a Modbus exception (err is then the protocol error).
        bool exception = false;
        bool decoded = false;
    };

    struct Module
    {
        Target target;
        Result result;
        Step step = Step::Identify;
        bool active = false;
        // Found by a search: only its Ethernet block is read.
        bool ethOnly = false;
        QVector<Request> requests;
        // What the function object announced for this module in the current attempts.
        UART_CONF_V1 uart;
        ETH_CONF_V1 eth;
        CAN_CONF_V1 can;
        MQTT_CONF_V1 mqtt;
        bool mqttAbsent = false;
        // Why its answers cannot all be its own; empty while nothing says so.
        QString conflict;
        qint64 lastSendMs = 0;
        qint64 settleUntilMs = 0;
        // The register blocks whose write the module confirmed, and whether the save command was.
        QVector<quint16> stored;
        bool saved = false;
    };

    // Kinds from WriteUart on write; the name of a kind's step in the messages.
    static bool isWrite(Kind kind);
    static QString whatOf(Kind kind);
    Module *moduleOf(const QString &mcuUid);
    void pump();
    void enterStep(Module *m, Step step);
    void advance(Module *m);
    void addRequest(Module *m, Kind kind);
    void send(Module *m, Request *r);
    void requestDone(Module *m, int index);
    // The next request of the step that has not gone out yet (serial sends them one at a time).
    void sendNext(Module *m);
    void finishModule(Module *m, bool ok, const QString &error);
    void finishRun();
    bool hasBlock(const Module &m, Kind kind) const;
    // Sendings of r before it fails: Options::attempts, over Ethernet more for several blocks.
    int attemptsOf(const Request &r) const;
    // Write and apply: the function object's save after each block is off while they run.
    bool writesBlocks() const;
    // Apply, once the blocks are read: the comparison; false when the module is done with it.
    bool compare(Module *m);
    // The module's records as announced, with the blocks that blocks has.
    static Profile recordsOf(const Module &m, const Profile &blocks);
    QString wantedIp(const Module &m) const;
    // "stored: uart, mqtt 1/4; not stored: mqtt 2/4, eth; not saved"
    QString storedText(const Module &m) const;
    static QString lineErrorText(int err, bool write);

    VirMbFunction *func;
    VirModbusPort *port;
    // The Ethernet port, and what it repeated before the engine took repeating over; set back at the end.
    QPointer<ModbusPortForUdpBroadcast> udpPort;
    int portTries = 1;
    Transport transport;
    Options opts;
    Task task = Task::Read;
    bool running = false;
    bool searching = false;
    bool readEthernetOnSearch = false;
    int searchWaitMs = 0;
    qint64 lastSearchMs = 0;
    bool savedSaveAfterWrite = true;
    QElapsedTimer clock;
    QTimer tick;
    QList<QString> order;
    QHash<QString, Module> modules;
    int doneCount = 0;
    // Modules whose answers were found inconsistent since the last search, with the reason.
    QHash<QString, QString> conflicts;
};

// For queued connections to moduleFinished.
Q_DECLARE_METATYPE(FleetEngine::Result)

#endif // FLEETENGINE_H
