// SPDX-License-Identifier: Apache-2.0
#ifndef DEVICESESSION_H
#define DEVICESESSION_H

#include "comm/lib/modbus/broadcastadapter.h"
#include "comm/lib/modbus/linesettings.h"
#include "comm/lib/modbus/serialportfault.h"
#include "prj/device/deviceblocks.h"
#include "prj/fleet/fleetengine.h"
#include "prj/modbus/devinfo.h"
#include "prj/plan/writeplan.h"
#include "prj/profile/profile.h"
#include "prj/session/linescanner.h"
#include "prj/session/sessionrun.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class AsciiToRtuSwitch;
class JournalWriter;
class UartMbFunction;
class UdPMbFunction;

// The whole conversation with the modules, for every face (the window, the batch dialog, confdev-cli), and the
// one door into the core: it owns the two function objects (and so their ports) and one fleet engine on each,
// opens and closes the link, carries out plans (run), reads and searches, each as one SessionRun, and keeps the
// registry of the modules it learnt of. A face never reaches an engine or a function object.
//
// One operation runs at a time; an operation asked for while another runs, or with no link open, is
// refused (false or null) and nothing is sent. Results come later on the run and as typed signals
// (linkOpened of openEthernet at once).
//
//     DeviceSession session;
//     connect(&session, &DeviceSession::moduleUpdated, ...);   // a module's blocks as they arrive
//     session.openEthernet();
//     SessionRun *found = session.search();
//     connect(found, &SessionRun::finished, ...);
//     ...
//     SessionRun *written = session.run(WritePlanner::plan(request).plan);
class DeviceSession : public QObject
{
    Q_OBJECT
public:
    // How long a search lists the modules that answer; reads of those found may go on after it.
    static constexpr int searchWindowMs = 1400;
    // Over Ethernet a module that acknowledged a restart keeps its registry entry, marked restarting, and is
    // looked for again for this long: once it answers it is read again (Operation::Rejoin). A module takes a
    // few seconds to start and join the network.
    static constexpr int restartRejoinMs = 15000;
    // The pause before each look for it, the first one included; each look is a read that gives up after
    // rejoinAttempts sends of 150 ms, so that the session is free again in between.
    static constexpr int rejoinIntervalMs = 1000;
    static constexpr int rejoinAttempts = 6;

    enum class Link {
        Closed,
        Opening, // a serial line is being switched to Modbus RTU and opened
        Serial,
        Ethernet,
    };

    // Rejoin: the session's own read of a module restarted over Ethernet; finished follows only when the
    // module was read again, or with an error once restartRejoinMs passed without an answer.
    enum class Operation { None, Search, Read, Write, Save, Restart, Scan, Rejoin };

    explicit DeviceSession(QObject *parent = nullptr);
    ~DeviceSession() override;

    // Closes whatever is open, sends the ASCII-to-RTU command on the line (on a thread of its own), lets the
    // module settle and opens the line as Modbus RTU master; the caller's event loop keeps running.
    // linkOpened(Serial) or openFailed follows. False while a serial open is under way.
    bool openSerial(const LineSettings &line);
    // Closes whatever is open and binds the PC's end of the Ethernet port; linkOpened(Ethernet) follows at once.
    // Frames go out and answers are taken only on the adapters named (interface names; empty: every adapter
    // that can broadcast, ethernetAdapters()). False, with nothing opened, when another program holds the port
    // (ethernetHolder names it). The session holds the port only while the Ethernet link is open: close() and
    // openSerial() let it go.
    bool openEthernet(const QStringList &adapters = {});
    QString ethernetHolder() const;
    // True when the PC has an adapter that can broadcast, which the Ethernet link needs.
    static bool hasEthernetInterface();
    // The adapters the Ethernet link can use: name, address and prefix, for a choice among them.
    static QVector<BroadcastAdapter> ethernetAdapters();
    // Ends the operation under way and closes both ports; requests still out are not reported.
    void close();
    Link link() const;
    bool isOpen() const;
    // The line last opened, or being opened.
    LineSettings lineSettings() const;

    // Ethernet: lists the modules that answer within listingMs (the search broadcast is repeated) and reads the
    // blocks of reads (DeviceBlocks bits) of each as soon as it answers. Serial: identifies and reads the module
    // at the line's address. The registry is cleared first. Null while busy or closed.
    SessionRun *search(int listingMs = searchWindowMs, quint32 reads = FleetEngine::AllBlocks);
    // Reads the blocks of reads of the modules ids (registry entries, or not yet known); over the serial line the
    // all-modules id stands for the module at the line's address, which names itself. The registry takes what
    // is read.
    SessionRun *read(const QStringList &ids, quint32 reads = FleetEngine::AllBlocks);
    // Carries out the plan as it stands: writes are done (a result with ok) only when every field read back
    // equals the one written, and never for a module that answers inconsistently (nothing is sent to one known
    // so); a restart marks its module restarting (over Ethernet it is then read again as soon as it answers, see
    // restartRejoinMs). The registry then holds what was read back.
    SessionRun *run(const WritePlan &plan);
    // Scans the serial line options.portName for modules (LineScanner: each line setting of the plan, each
    // address at it): closes whatever is open, clears the registry and puts each module found into it with
    // its line settings and address (moduleUpdated with its device data), telling each probe by
    // scanProgress. From then on every request for such a module carries its address, and the line is
    // opened at its settings before its turn. With readFound every block of each module found is read once
    // the probes are over (not after a cancel), so that the registry holds whole entries as after a search.
    // The line is open while the scan runs (Link::Serial, no linkOpened) and stays open after it when a
    // module was found, at the settings used last; otherwise it is closed. finished(Scan) ends it: ok when
    // the scan went through its plan (or to its first module) and every module found was read.
    bool scanLine(const LineScanner::Options &options, bool readFound = true);
    // Why the last scan could not open its line; no port name when it could.
    SerialPortFault scanFault() const;
    // Bytes of line noise the last scan dropped.
    qint64 scanNoiseBytes() const;
    // A restarted module is being looked for.
    bool isRejoining(const QString &mcuUid) const;
    // Modules whose operation has not started are left out; the operation then finishes.
    void cancel();
    void cancelRun(SessionRun *run);
    Operation operation() const;
    bool isBusy() const;
    // True while a search lists the modules.
    bool isListing() const;

    // The options of the Ethernet engine for searches and reads, from base: a read changes nothing on the
    // module, so each send waits 150 ms and up to 24 are made (a module on the local segment answers within
    // milliseconds; on a segment losing 30 % of the datagrams each way all 24 are lost about once in ten
    // million reads), the search broadcast goes again every 50 ms (a module missed by all 27 broadcasts of the
    // listing window on such a segment is about one in a hundred million, and answers that a busy PC takes late
    // still leave many before the window ends), and every module found is read at once,
    // the port pacing the requests. Writes keep the engine's own, longer time-out: a save takes the module
    // longer.
    static FleetEngine::Options readOptions(FleetEngine::Options base);

    // What a face asks of the runs it begins (searches, reads, plans) over each operation's own options, for a
    // segment that loses datagrams or modules that answer late: the sends of one request, the first included,
    // and the time-out of each; 0 keeps the operation's. The session's own looks for a restarted module keep
    // theirs.
    struct RunOptions
    {
        int attempts = 0;
        int requestTimeoutMs = 0;
    };
    void setRunOptions(const RunOptions &options);

    // The configuration blocks a module leaves the factory with: serial, Ethernet and CAN.
    static Profile factoryValues();

    // The change journal every module's end goes to, on a thread of its own (JournalWriter): each write, save,
    // restart, restore and replacement of a plan (not a check), and each full read (a search, a read or a scan
    // of every block) that went through, with the module's configuration before (as the registry held it, or
    // as an apply read it) and after, and face, who asked ("window", "cli write", "ansible apply"). Empty path:
    // nothing is recorded. A journal that cannot be written is told by journalFailed; the work goes on.
    void setJournal(const QString &path, const QString &face);
    QString journalPath() const;
    // Waits until every end so far is in the journal, or journalFailed has been emitted for it.
    void flushJournal();

    // The registry: every module learnt of since the last search or close, by id.
    const QHash<QString, DEV_INFO> &modules() const;
    // Ascending.
    QStringList moduleIds() const;
    bool hasModule(const QString &mcuUid) const;
    // A blank entry for a module not in the registry.
    DEV_INFO module(const QString &mcuUid) const;
    // Register blocks read of those the operation under way reads.
    int readsDone() const;
    int readsTotal() const;
    // Whether a failure of a step is one to put before the user (a face with a screen): not during a scan, nor of
    // a run of many modules (its face shows each module's result), nor an MQTT block a module has not, nor over
    // Ethernet a block that stays unanswered through a search or a read (the table marks it).
    bool isToBeTold(VirMbFunction::EFUNC func, bool refused) const;

signals:
    void linkOpened(DeviceSession::Link link);
    void linkClosed();
    // The serial line could not be opened; fault says why.
    void openFailed(const SerialPortFault &fault);
    // The open serial line failed (its adapter unplugged, say): the session closes the link after this
    // (linkClosed follows), at once or, while a run of the engine is on, once that has ended with the
    // line's error. line is the line that was open.
    void lineLost(const LineSettings &line);
    // A module's entry changed: blocks are the bits (DeviceBlocks::Block::bit) read, found absent or failed
    // just now; 0 for a change of its marks only (inconsistent, restarting).
    void moduleUpdated(const QString &mcuUid, quint32 blocks);
    // A search's listing is over: count modules found; their reads may go on.
    void searchListed(int count);
    // A scan sends its next probe.
    void scanProgress(const LineScanner::Progress &progress);
    // A scan's probes are over: count modules found; their reads may follow.
    void scanListed(int count);
    // A search is over: count modules listed, complete of them read completely. finished follows.
    void searchFinished(int count, int complete);
    void progress(int done, int total);
    // A step failed for good and isToBeTold: the block read or written (the device data for save and restart),
    // the status the function layer reported, the cause in words, the device function that failed, and whether
    // the module refused it (answered with an exception). A search tells so of a module that refuses it. From
    // the event loop, while the link is still open: a box opened inside the engine's step would let it run on
    // under itself.
    void failure(const QString &mcuUid, DeviceBlocks::Id block, int err, const QString &cause,
                 VirMbFunction::EFUNC func, bool refused);
    // A search got an answer that names the all-modules id, from source (an address): a module whose id was
    // never set, or a host that answers for every module. It is in no list and nothing is sent to it.
    void allModulesAnswer(const QString &source);
    // The journal could not be written (error names its file and the cause); the modules were not held up.
    void journalFailed(const QString &error);
    // Ends of modules reached the journal.
    void journalWritten();
    // The registry was emptied: a search began or the link closed.
    void modulesCleared();
    // A search, scan or look for a restarted module is over, from the event loop (a new operation may be started
    // from here); runs tell their own end too. Search and scan: mcuUid empty, ok when every module listed was
    // read completely; Rejoin: ok when the module answered again, else error says why.
    void finished(DeviceSession::Operation operation, const QString &mcuUid, bool ok, const QString &error);

private:
    // The device table benchmark fills the registry as a search's reads do, without a segment.
    friend struct RegistryFeeder;

    FleetEngine *engineOf(Link link) const;
    FleetEngine *engine() const;
    bool begin(Operation op);
    // The run of an operation begun, and the targets it hands the engine.
    SessionRun *startRun(SessionRun::Kind kind, const WritePlan &plan);
    FleetEngine::Target targetOf(const QString &mcuUid) const;
    void serialSwitched(bool sent, const SerialPortFault &fault);
    void serialLineLost();
    void takeInfo(const DEV_INFO &info, quint32 blocks);
    void mergeInfo(const DEV_INFO &info, quint32 blocks);
    void clearRegistry();
    void engineModuleFinished(const FleetEngine::Result &result);
    // Every module's end of every run passes here once: a write, apply, restore, save or restart that the
    // module did or refused, a full read that ended.
    void moduleEnded(SessionRun *run, const FleetEngine::Result &result);
    // The module's end as the journal keeps it, handed to the journal's writer.
    void journalEnd(const FleetEngine::Result &result);
    QString addressOf(const DEV_INFO &entry, const FleetEngine::Result &result) const;
    void engineFinished();
    void endRun(const QList<FleetEngine::Result> &results);
    void stepFailed(const QString &mcuUid, DeviceBlocks::Id block, int err, const QString &cause,
                    VirMbFunction::EFUNC func, bool refused);
    void markConflict(const QString &mcuUid, const QString &detail);
    void restoreOptions();
    void scanFound(const LineScanner::Found &module);
    void scanEnded(bool ok, const QString &error, const SerialPortFault &fault);
    // Has the serial line open at line's settings (in the normal mode), opening it again if need be.
    bool useLine(const LineSettings &wanted);
    // The next look for a restarted module, when the session is free.
    void lookForRestarted();
    // Gives up on a restarted module that did not answer in time.
    void giveUpRejoin(const QString &mcuUid);

    std::unique_ptr<UartMbFunction> uartFunc;
    std::unique_ptr<UdPMbFunction> udpFunc;
    std::unique_ptr<FleetEngine> uartEngine;
    std::unique_ptr<FleetEngine> udpEngine;
    std::unique_ptr<AsciiToRtuSwitch> asciiSwitch;
    std::unique_ptr<LineScanner> scanner;
    std::unique_ptr<JournalWriter> journal;
    QString journalFace;
    // The blocks the search, read or scan under way reads: only a full read is recorded.
    quint32 curReads = FleetEngine::AllBlocks;
    bool scanReads = false;
    SerialPortFault lastScanFault;
    Link curLink = Link::Closed;
    // The serial line was lost while the engine ran: the link closes when the run ends.
    bool closeAfterRun = false;
    LineSettings line;
    Operation curOp = Operation::None;
    // The restarted module looked for.
    QString opUid;
    // The run of the operation under way (none for a scan and a look for a restarted module).
    QPointer<SessionRun> current;
    // A look for a restarted module found it.
    bool rejoined = false;
    // The engine an operation runs on and its own options, set back when the operation ends; null between.
    FleetEngine::Options savedOptions;
    FleetEngine *optionsOf = nullptr;
    RunOptions faceOptions;
    QHash<QString, DEV_INFO> registry;
    // Conflicts reported for modules not (yet) in the registry.
    QHash<QString, QString> conflicts;
    int done = 0;
    int total = 0;
    // Restarted modules looked for, by id, with the time (of clock) to give up.
    QHash<QString, qint64> rejoins;
    QElapsedTimer clock;
    QTimer rejoinTimer;
};

Q_DECLARE_METATYPE(DeviceSession::Link)
Q_DECLARE_METATYPE(DeviceSession::Operation)

#endif // DEVICESESSION_H
