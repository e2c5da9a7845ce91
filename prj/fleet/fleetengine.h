// SPDX-License-Identifier: Apache-2.0
#ifndef FLEETENGINE_H
#define FLEETENGINE_H

#include "comm/lib/modbus/linesettings.h"
#include "prj/device/deviceblocks.h"
#include "prj/modbus/devinfo.h"
#include "prj/modbus/virmbfunction.h"
#include "prj/profile/profile.h"
#include "prj/profile/profilediff.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

class ModbusPortForUdpBroadcast;
class VirModbusPort;

// Runs one task on many modules through a function object: finds the modules of the segment (and reads
// them), reads a module's profile, applies a profile (writes its blocks, saves once, reads every written
// block back and compares), saves or restarts. A module counts as done only when its last step was
// answered (for a write: when the read-back matches); every module gets exactly one result, failures do
// not stop the others.
//
// Over Ethernet the port paces the requests to single modules, times each and sends it again (the engine
// sets its time-out and number of sends to the options' for the run), so a lost datagram costs one
// time-out, not the module; the engine repeats the search broadcasts and the identification of a named
// module itself, since those go to no single request. Over the serial line the port times out and retries
// by itself; the engine sends a module's requests one after the other, waits for each completion, tries a
// request again after a time-out of the line and gives up on one that the port has not ended within
// Options::operationTimeoutMs. Many modules are in flight at once over Ethernet, one module after the other
// over the serial line, each at its own address and line settings when its target names them (modules found
// by a scan; see setLineSwitch). A write that fails half-way names the blocks the module confirmed.
//
// Anyone on the segment can answer in a module's name. When the port reports that a module's answers
// cannot all be its own (VirModbusPort::mbConflict_sig), the module fails ("answers inconsistently"):
// its read is not taken and a write to it is not verified; nothing is sent to a module known so from
// the search before. So that the module's own answer can still expose one that beat it, a module's
// success over Ethernet is told only one request time-out after its last request went out.
//
//     FleetEngine engine(func, func->mbPort.get(), FleetEngine::Transport::Ethernet);
//     connect(&engine, &FleetEngine::moduleFinished, ...);
//     connect(&engine, &FleetEngine::finished, ...);
//     engine.start(FleetEngine::Task::Write, targets);
//
// The engine follows func through its replies, one per request with the request's end and what the
// analysis made of it. While a write runs, func does not save after each block (setSaveAfterWrite); the
// engine restores that setting, and the port's, when the run ends.
class FleetEngine : public QObject
{
    Q_OBJECT
public:
    enum class Transport {
        Serial, // modules one after the other, at the address the port was connected with or their own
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

    // The configuration blocks a read or a search reads of each module: DeviceBlocks bits, or every one.
    static constexpr quint32 AllBlocks = ~0u;

    struct Options
    {
        // Time-out of one send of a request, the port's over Ethernet; 0 waits for the port's own completion
        // (serial).
        int requestTimeoutMs = 350;
        // Sendings of one request, the first included.
        int attempts = 8;
        // Modules with requests in flight at once; the port's pacing bounds the requests themselves.
        int parallelModules = 64;
        // Write: send the save command after the blocks.
        bool save = true;
        // Apply: compare only and send no write.
        bool checkOnly = false;
        // Search: the all-modules read is sent again this often during the wait, so that a module whose
        // request or answer was lost is found by a later one; at doubling intervals while every module
        // known answers each one and none is new.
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
        // Serial: the line the module answers on, its address included; no port name for the line open.
        LineSettings line;
        // Read: the configuration blocks to read (of those its interfaces have); 0 identifies it only.
        quint32 reads = AllBlocks;
    };

    // Why a module's run failed, in parts a face puts into its own words; Result::error says the same in
    // English, as confdev-cli prints it.
    struct Failure
    {
        enum class Why {
            None,
            NoAnswer, // no answer after attempts sends
            Exception, // the module refused the request with a Modbus exception
            WrongEcho, // the answer to a write did not confirm it
            BadAnswer, // the answer to a read did not fit the request
            NoValidBlock, // answers came, but no whole valid block, after attempts sends
            LineError, // the serial line failed; code is the framework's error number
            PortRefused, // the port did not take the request
            NotEnded, // the port did not end the request within seconds
            NoInterface, // the module lacks the interface that brings block
            ReadBackDiffers, // differs holds the fields read back otherwise than written
            Inconsistent, // the module's answers cannot all be its own; detail says what was seen
            AllModulesId, // the target is the all-modules id, which every module takes as its own: nothing sent
        };
        // What the failed request asked for.
        enum class Step { None, Read, Write, Save, Restart };
        // One register block of a configuration block: index of count (an MQTT block has four).
        struct Part
        {
            DeviceBlocks::Id block = DeviceBlocks::Device;
            int index = 0;
            int count = 1;
        };

        Why why = Why::None;
        Step step = Step::None;
        DeviceBlocks::Id block = DeviceBlocks::Device;
        int attempts = 0;
        // LineError: the framework's error number; Exception: the exception code when the port tells it, else 0.
        int code = 0;
        int seconds = 0;
        QList<FieldChange> differs;
        QString detail;
        // Inconsistent: known before the run, so nothing was sent.
        bool nothingSent = false;
        // A write that stopped half-way: the parts the module confirmed and those it did not (over the serial
        // line not sent; over Ethernet sent, their answers missing), and whether the save command was.
        bool halfWritten = false;
        QList<Part> stored;
        QList<Part> notStored;
        bool unconfirmed = false;
        bool saveAsked = false;
        bool saved = false;
    };

    struct Result
    {
        QString mcuUid; // lower case, as the module names itself
        bool ok = false;
        QString error; // why not ok, naming the step ("eth write: no answer after 8 attempts")
        Failure failure; // the same, in parts
        bool identified = false;
        DEV_COMM_DATA_A000_V1 commData;
        // Read and search: the blocks read; write: the blocks read back.
        Profile profile;
        // Write: the address written; otherwise the address in use when it was read.
        QString ip;
        // Ethernet: the address the module's answers came from.
        QString source;
        // Apply: the fields that differed (the module's value before, the wanted one after), and whether
        // a block was written for them (with Options::checkOnly: would be). profile holds the module's
        // blocks after the run.
        QList<FieldChange> diff;
        bool changed = false;
        // Apply: the blocks as read before anything was written to them.
        Profile before;
    };

    // port is func's own port; over Ethernet the engine sets its time-out and sends while a run is on.
    FleetEngine(VirMbFunction *func, VirModbusPort *port, Transport transport, QObject *parent = nullptr);
    ~FleetEngine() override;

    // Serial: called before a module whose target names a line has its turn, to have the line open at those
    // settings; false (the line cannot be opened) fails the module.
    void setLineSwitch(std::function<bool(const LineSettings &line)> lineSwitch);

    void setOptions(const Options &options);
    Options options() const;
    Transport transport() const;

    // Starts task on every target (one after the other over the serial line); results arrive through
    // moduleFinished, then finished. One run at a time: start and search are refused while one is on.
    void start(Task task, const QList<Target> &targets);
    // Ethernet: searches the segment for waitMs and reads of each module found the blocks of reads (bits),
    // starting as soon as it answers; listed comes after the wait, finished once every found module has its
    // result.
    void search(int waitMs, quint32 reads);
    bool isRunning() const;
    // True while a search waits for answers.
    bool isSearching() const;
    // Modules not started yet are dropped from the run; those in flight finish their task, then
    // finished comes. results() then holds only the modules that ran.
    void cancel();
    // Ends the run at once, for an interface that is being closed: no further result, finished follows.
    void abort();
    // The results of the last run: in target order, or by ascending id after a search.
    QList<Result> results() const;

signals:
    void progress(int done, int total);
    // Do not start another run from here: the engine is still inside its own loop.
    void moduleFinished(const FleetEngine::Result &result);
    // From the event loop after the last result; a new run may be started from here.
    void finished();
    // A search's wait is over with count modules found; their reads may go on.
    void listed(int count);
    // What the run learnt of a module, as it comes: info holds the module's own id, its device data and
    // the blocks read, absent and failed so far (with their records); blocks are the bits just changed.
    void moduleUpdated(const DEV_INFO &info, quint32 blocks);
    // Register blocks of the run's reads completed and to complete; total grows as modules are found.
    void readProgress(int done, int total);
    // A step of a module failed for good: block is the one read or written (the device data for the save
    // and restart commands), func the device function that failed, cause as in Result::error; refused when
    // the module answered with an exception. During a search also a module whose answer to the search was
    // one, once per search: it is not listed.
    void stepFailed(const QString &mcuUid, DeviceBlocks::Id block, int err, const QString &cause,
                    VirMbFunction::EFUNC func, bool refused);
    // A search got an answer that names the all-modules id (a module whose id was never set, or a host that
    // answers for every module), from the address source (empty when the port does not tell it); once per
    // search and source. It is not listed and nothing is sent to it.
    void allModulesAnswer(const QString &source);

private slots:
    void onReply(const VirMbFunction::Reply &reply);
    void onConflict(QString mcuUid, QString detail);
    void onTick();

private:
    // Settle: done and successful, waiting out the request time-out for answers that contradict.
    enum class Step { Identify, PreRead, Write, Save, Verify, Command, Read, Settle, Done };
    enum class Op { Read, Write, Save, Restart };

    struct Request
    {
        Op op = Op::Read;
        DeviceBlocks::Id block = DeviceBlocks::Device;
        int attempt = 0;
        qint64 deadline = 0;
        // The register blocks this request's completions come from, and those seen in this attempt, in order.
        QVector<quint16> blocks;
        QVector<quint16> seen;
        // Register blocks counted in the read progress, over all attempts.
        int counted = 0;
        int err = 0;
        // Serial: the module refused with a Modbus exception (err is then the protocol error).
        bool exception = false;
        int exceptionCode = 0;
        bool decoded = false;
    };

    struct Module
    {
        Target target;
        Result result;
        Step step = Step::Identify;
        bool active = false;
        // The configuration blocks to read of it (bits).
        quint32 reads = AllBlocks;
        QVector<Request> requests;
        // What func announced for this module, with the blocks read, absent and failed.
        DEV_INFO info;
        // A read of several blocks goes on after one failed; the first failure is the module's error.
        QString readError;
        Failure readFailure;
        // Why its answers cannot all be its own; empty while nothing says so.
        QString conflict;
        // The last send to it, at the latest when the answer to it came (over Ethernet the port repeats).
        qint64 lastSendMs = 0;
        qint64 settleUntilMs = 0;
        // The register blocks whose write the module confirmed, and whether the save command was.
        QVector<quint16> stored;
        bool saved = false;
    };

    static QString whatOf(const Request &r);
    // Why a request got no answer, in the words of confdev-cli.
    QString noAnswerText(const Module &m, const Request &r, int attempts) const;
    // A failure of request r, for why.
    static Failure failureOf(const Request &r, Failure::Why why);
    bool engineRepeats(const Request &r) const;
    // The module answered r with a Modbus exception.
    bool refusedBy(const Request &r) const;
    // A module of the run as target knows it, with the conflict reported for it since the last search.
    Module moduleFor(const Target &target) const;
    Module *moduleOf(const QString &mcuUid);
    void beginRun(Task what);
    // Sends the search to every module and starts counting who answers it.
    void broadcastSearch();
    void addFound(const VirMbFunction::Reply &reply);
    // A failed answer to the search.
    void noteSearchRefused(const VirMbFunction::Reply &reply);
    // What the analysis announced for a module of the run; false when the reply was a search's answer.
    bool takeAnnounced(const VirMbFunction::Reply &reply);
    // The end of a request of a module of the run.
    void endRequest(const VirMbFunction::Reply &reply);
    void pump();
    // Serial: has the line opened at the module's settings, then starts it.
    void beginOnLine(const QString &uid);
    void enterStep(Module *m, Step step);
    void advance(Module *m);
    void addRequest(Module *m, Op op, DeviceBlocks::Id block);
    void send(Module *m, Request *r);
    void requestDone(Module *m, int index);
    void failRequest(Module *m, int index, const QString &why, const Failure &failure);
    // Counts blocks of r as done in the read progress, when r is one of the run's reads.
    void countRead(Module *m, Request *r, int blocks);
    void addReadTotal(int blocks);
    // Tells what the module's info now holds; false when a receiver ended the run.
    bool noteInfo(Module *m, quint32 blocks);
    // The request is over: the module's step goes on when it was the last, or over the serial line the
    // next request goes out.
    void dropRequest(Module *m, int index);
    // The next request of the step that has not gone out yet (serial sends them one at a time).
    void sendNext(Module *m);
    // Write and apply: the function object's save after each block is off while they run.
    bool writesBlocks() const;
    // Apply, once the blocks are read: the comparison; false when the module is done with it.
    bool compare(Module *m);
    // The module's records as announced, with the blocks that blocks has.
    static Profile recordsOf(const Module &m, const Profile &blocks);
    // "stored: uart, mqtt 1/4; not stored: mqtt 2/4, eth; not saved", and the same into failure.
    QString storedText(const Module &m, Failure *failure) const;
    static QString lineErrorText(int err, bool write);
    void finishModule(Module *m, bool ok, const QString &error);
    void finishModule(Module *m, bool ok, const QString &error, const Failure &failure);
    void finishRun();
    void restorePort();
    bool hasBlock(const Module &m, DeviceBlocks::Id block) const;
    QString wantedIp(const Module &m) const;

    QPointer<VirMbFunction> func;
    std::function<bool(const LineSettings &)> switchLine;
    // The Ethernet port, and its time-out and sends before the run took them over; set back at the end.
    QPointer<ModbusPortForUdpBroadcast> udpPort;
    int portTries = 0;
    int portTimeoutMs = 0;
    Transport via;
    Options opts;
    Task task = Task::Read;
    bool running = false;
    bool searching = false;
    quint32 searchReads = 0;
    int searchWaitMs = 0;
    qint64 lastSearchMs = 0;
    int searchIntervalMs = 0;
    // The modules known when the last search broadcast went out, and those that answered it.
    int knownAtBroadcast = 0;
    QSet<QString> answeredBroadcast;
    // Ids whose answer to this search was a failure (an exception, a block of another kind), told once.
    QSet<QString> refusedSearch;
    // Addresses whose answer to this search named the all-modules id, told once.
    QSet<QString> allModulesSources;
    bool savedSaveAfterWrite = true;
    QElapsedTimer clock;
    QTimer tick;
    QList<QString> order;
    QHash<QString, Module> modules;
    int doneCount = 0;
    int readDone = 0;
    int readTotal = 0;
    // Modules whose answers were found inconsistent since the last search, with the reason.
    QHash<QString, QString> conflicts;
};

// For queued connections to moduleFinished.
Q_DECLARE_METATYPE(FleetEngine::Result)

#endif // FLEETENGINE_H
