// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/virmbfunction.h"

#include "confdevlog.h"
#include "prj/device/deviceblocks.h"

namespace {

const char *const TAG = "VirMbFunction";

// A decoder refusal drops the completion; a short block is a module fault worth a line in the log.
bool decoded(MbConvert::Decode status, const MB_DATA &curMbData)
{
    // Only a short block is logged; a block with another layout version is refused without a log
    // line.
    if (status == MbConvert::Decode::ShortBlock)
        CDLOG_WARN(TAG) << QStringLiteral("short block startAddr%1 regcnt%2 values%3")
                               .arg(quint16(curMbData.unit.startAddress()))
                               .arg(curMbData.unit.valueCount())
                               .arg(curMbData.readValues.size());
    return status == MbConvert::Decode::Ok;
}

} // namespace

// One cache for all VirMbFunction objects, keyed by module id. It owns the records and each insert
// has the default cost of 1, so the limit counts modules. Beyond it the least recently used record
// is deleted, and the remaining blocks of that module's read are then ignored.
QCache<QString, MQTT_CONF_V1> VirMbFunction::mqttConfUnderAssembly(VirMbFunction::mqttAssemblyLimit);

VirMbFunction::VirMbFunction(QObject *parent)
    : QObject(parent)
    , uartConfReg(UART_CONF_REG)
    , ethConfReg(ETH_CONF_REG)
    , canConfReg(CAN_CONF_REG)
    , mqttConfReg { MQTT_CONF_REG[0], MQTT_CONF_REG[1], MQTT_CONF_REG[2], MQTT_CONF_REG[3] }
    , devCommDataReg(DEV_COMM_DATA_REG)
    , devCmdReg(DEV_CMD_REG)
{
}

// Lists the reads that fetch the configuration blocks selected by commIfMask, in the order
// configBlocks returns them.
QVector<VirMbFunction::EFUNC> VirMbFunction::followUpReads(quint32 commIfMask)
{
    QVector<EFUNC> reads;
    for (const DeviceBlocks::Block *block : DeviceBlocks::configBlocks(commIfMask))
        reads << block->readFunc;
    return reads;
}

// Dispatches to the virtual readers, so a variant's override runs: over Ethernet,
// R_DEV_COMM_DATA_A000_V1 becomes a device search. A write function or another value without a
// reader gives -1.
int VirMbFunction::read(EFUNC readFunc, QString mcuUid)
{
    switch (readFunc) {
    case R_UART_CONF_V1:
        return readUartConf(mcuUid);
    case R_ETH_CONF_V1:
        return readEthConf(mcuUid);
    case R_MQTT_CONF_V1:
        return readMqttConf(mcuUid);
    case R_CAN_CONF_V1:
        return readCanConf(mcuUid);
    case R_DEV_COMM_DATA_A000_V1:
        return readDevCommData(mcuUid);
    default:
        return -1;
    }
}

// This and the following base versions refuse with -1. PortMbFunction overrides them and forwards
// to the matching ...On helper with its own port.
int VirMbFunction::readUartConf(QString)
{
    return -1;
}

int VirMbFunction::readEthConf(QString)
{
    return -1;
}

int VirMbFunction::readMqttConf(QString)
{
    return -1;
}

int VirMbFunction::readCanConf(QString)
{
    return -1;
}

int VirMbFunction::readDevCommData(QString)
{
    return -1;
}

int VirMbFunction::writeUartConf(UART_CONF_V1, QString)
{
    return -1;
}

int VirMbFunction::writeEthConf(ETH_CONF_V1, QString)
{
    return -1;
}

int VirMbFunction::writeMqttConf(MQTT_CONF_V1 *, QString)
{
    return -1;
}

int VirMbFunction::writeCanConf(CAN_CONF_V1, QString)
{
    return -1;
}

int VirMbFunction::saveDevConf(QString)
{
    return -1;
}

int VirMbFunction::resetDev(QString)
{
    return -1;
}

// 0 means the module has no address of its own. A variant that can address modules separately
// overrides this, as UartMbFunction does with its address table.
uchar VirMbFunction::unitOf(const QString &) const
{
    return 0;
}

int VirMbFunction::readBlock(VirModbusPort *port, const MB_REG_BLOCK &block, const QString &mcuUid)
{
    const uchar unit = unitOf(mcuUid);
    // A non-zero unit is passed on explicitly; with 0 the overload without a unit leaves the
    // address to the port.
    return unit ? port->readHoldingReg(unit, block.startAddr, block.regCnt, mcuUid)
                : port->readHoldingReg(block.startAddr, block.regCnt, mcuUid);
}

int VirMbFunction::writeBlock(VirModbusPort *port, const MB_REG_BLOCK &block, const QVector<quint16> &regs,
                              const QString &mcuUid)
{
    const uchar unit = unitOf(mcuUid);
    return unit ? port->writeHoldingReg(unit, block.startAddr, block.regCnt, regs, mcuUid)
                : port->writeHoldingReg(block.startAddr, block.regCnt, regs, mcuUid);
}

int VirMbFunction::readUartConfOn(VirModbusPort *port, const QString &mcuUid)
{
    CDLOG_INFO(TAG) << "readUartConf";
    return readBlock(port, uartConfReg, mcuUid);
}

int VirMbFunction::readEthConfOn(VirModbusPort *port, const QString &mcuUid)
{
    CDLOG_INFO(TAG) << "readEthConf";
    return readBlock(port, ethConfReg, mcuUid);
}

int VirMbFunction::readMqttConfOn(VirModbusPort *port, const QString &mcuUid)
{
    CDLOG_INFO(TAG) << "readMqttConf";
    // The blocks go out in order so that block 1 starts each assembly; only the last result counts.
    int ret = -1;
    for (const MB_REG_BLOCK &block : mqttConfReg)
        ret = readBlock(port, block, mcuUid);
    return ret;
}

int VirMbFunction::readCanConfOn(VirModbusPort *port, const QString &mcuUid)
{
    CDLOG_INFO(TAG) << "readCanConf";
    return readBlock(port, canConfReg, mcuUid);
}

int VirMbFunction::readDevCommDataOn(VirModbusPort *port, const QString &mcuUid)
{
    CDLOG_INFO(TAG) << "readDevCommData";
    return readBlock(port, devCommDataReg, mcuUid);
}

int VirMbFunction::writeUartConfOn(VirModbusPort *port, const UART_CONF_V1 &conf, const QString &mcuUid)
{
    CDLOG_INFO(TAG) << "writeUartConf";
    // writeBlock runs while the arguments are evaluated, so the block is handed to the port before
    // finishWrite adds a save command. The encoder gets the block's own regCnt, which keeps the
    // vector as long as the request says.
    return finishWrite(port, writeBlock(port, uartConfReg, MbConvert::encodeUartConf(conf, uartConfReg.regCnt), mcuUid),
                       mcuUid);
}

int VirMbFunction::writeEthConfOn(VirModbusPort *port, const ETH_CONF_V1 &conf, const QString &mcuUid)
{
    CDLOG_INFO(TAG) << "writeEthConf";
    return finishWrite(port, writeBlock(port, ethConfReg, MbConvert::encodeEthConf(conf, ethConfReg.regCnt), mcuUid),
                       mcuUid);
}

int VirMbFunction::writeMqttConfOn(VirModbusPort *port, const MQTT_CONF_V1 *conf, const QString &mcuUid)
{
    CDLOG_INFO(TAG) << "writeMqttConf";
    if (!conf) {
        CDLOG_WARN(TAG) << "writeMqttConf no record";
        return -1;
    }
    // All four blocks are encoded from this one copy, so a change to *conf during the port calls
    // cannot mix two states in one write.
    const MQTT_CONF_V1 copy = *conf;
    writeBlock(port, mqttConfReg[0], MbConvert::encodeMqttConf1(copy, mqttConfReg[0].regCnt), mcuUid);
    writeBlock(port, mqttConfReg[1], MbConvert::encodeMqttConf2(copy, mqttConfReg[1].regCnt), mcuUid);
    writeBlock(port, mqttConfReg[2], MbConvert::encodeMqttConf3(copy, mqttConfReg[2].regCnt), mcuUid);
    // Block 4 has to go last: dealMbWOriFinish reports the whole MQTT write when this block
    // completes, and a save command must follow all four blocks.
    return finishWrite(
        port, writeBlock(port, mqttConfReg[3], MbConvert::encodeMqttConf4(copy, mqttConfReg[3].regCnt), mcuUid),
        mcuUid);
}

int VirMbFunction::writeCanConfOn(VirModbusPort *port, const CAN_CONF_V1 &conf, const QString &mcuUid)
{
    CDLOG_INFO(TAG) << "writeCanConf";
    return finishWrite(port, writeBlock(port, canConfReg, MbConvert::encodeCanConf(conf, canConfReg.regCnt), mcuUid),
                       mcuUid);
}

void VirMbFunction::setSaveAfterWrite(bool on)
{
    saveAfterWriteOn = on;
}

bool VirMbFunction::saveAfterWrite() const
{
    return saveAfterWriteOn;
}

int VirMbFunction::finishWrite(VirModbusPort *port, int blockResult, const QString &mcuUid)
{
    // With saving on, the caller gets the result of the save command in place of the block's.
    return saveAfterWriteOn ? saveDevConfOn(port, mcuUid) : blockResult;
}

int VirMbFunction::saveDevConfOn(VirModbusPort *port, const QString &mcuUid)
{
    CDLOG_INFO(TAG) << "saveDevConf";
    // Save and restart share the one command register block and differ only in the word written,
    // so both completions come back as W_DEV_CMD_V1.
    return writeBlock(port, devCmdReg, { CMD_SAVE_CONF }, mcuUid);
}

int VirMbFunction::resetDevOn(VirModbusPort *port, const QString &mcuUid)
{
    CDLOG_INFO(TAG) << "resetDev";
    return writeBlock(port, devCmdReg, { CMD_RESET_DEV }, mcuUid);
}

void VirMbFunction::slotMbOriRwFinishCb(MB_DATA curMbData, QString mcuUid)
{
    CDLOG_INFO(TAG) << "slot slotMbOriRwFinishCb";
    // An error is logged but does not end the handling: the request still goes through endRequest,
    // so that listeners learn of the failure.
    if (curMbData.err != 0)
        CDLOG_WARN(TAG) << QStringLiteral("mbFinishCb err:%1 devId%2 rw%3 startAddr%4 regcnt%5")
                               .arg(curMbData.err)
                               .arg(curMbData.devId)
                               .arg(curMbData.rw)
                               .arg(curMbData.unit.startAddress())
                               .arg(curMbData.unit.valueCount());
    endRequest(curMbData, mcuUid, true);
}

void VirMbFunction::slotMbNoAnswerCb(MB_DATA curMbData, QString mcuUid)
{
    CDLOG_INFO(TAG) << "slot slotMbNoAnswerCb";
    endRequest(curMbData, mcuUid, false);
}

// Common end of answered and unanswered requests. While the analysis runs, analysed points at the
// local reply and announce fills it in; replied is then emitted once, even if nothing was
// announced.
void VirMbFunction::endRequest(const MB_DATA &curMbData, const QString &mcuUid, bool answered)
{
    Reply reply;
    reply.request = curMbData;
    reply.portUid = mcuUid;
    reply.mcuUid = mcuUid;
    // Saved because a slot called from announce may lead to another completion before this one
    // returns. The inner call then fills its own reply, and the outer one is put back afterwards.
    Reply *const outer = analysed;
    analysed = &reply;
    // A copy, because dealMbROriFinish may replace the id with the one the module reports, while
    // portUid must keep the id the port gave.
    QString uid = mcuUid;
    // Writes take this path whether answered or not, so a write the port gave up on is announced
    // too, with the err found in curMbData.
    if (curMbData.rw == 0)
        dealMbWOriFinish(curMbData, uid);
    else if (answered && curMbData.rw == 1)
        dealMbROriFinish(curMbData, uid);
    else if (!answered && mqttBlockOf(quint16(curMbData.unit.startAddress())) >= 0)
        // A read the port gave up on is not announced (its block stays unread), but the MQTT record it was
        // part of is dropped.
        mqttConfUnderAssembly.remove(mcuUid);
    // Restored before the emit, so that anything announced from a slot of replied cannot alter
    // this finished reply.
    analysed = outer;
    emit replied(reply);
}

int VirMbFunction::mqttBlockOf(quint16 startAddr) const
{
    // Compares start addresses only; the register count is left to the callers. The result is the
    // index into mqttConfReg, 0 to 3 for blocks 1 to 4.
    for (int i = 0; i < 4; ++i) {
        if (mqttConfReg[i].startAddr == startAddr)
            return i;
    }
    return -1;
}

// Records the outcome in the current reply, then emits it. pData may point at a local of the
// caller or at a cached record, so a receiver must copy what it needs before its slot returns.
void VirMbFunction::announce(int err, EFUNC func, void *pData, const QString &mcuUid)
{
    if (analysed) {
        // Marks the reply as announced, which lets a receiver of replied tell an analysed
        // completion from one that was dropped.
        analysed->announced = true;
        analysed->func = func;
        analysed->err = err;
        analysed->mcuUid = mcuUid;
        analysed->records.mcuUid = mcuUid;
        if (func == W_DEV_CMD_V1) {
            // The command's completion carries the word written.
            const QVector<quint16> values =
                pData ? static_cast<const MB_DATA *>(pData)->unit.values() : QVector<quint16>();
            analysed->commandWord = values.isEmpty() ? 0 : values.first();
        } else if (const DeviceBlocks::Block *block = DeviceBlocks::ofFunction(func)) {
            // Only a successful read has a record to keep. For writes and failures the reply's
            // records get no more than the module id.
            if (func == block->readFunc && err == 0 && pData)
                block->take(pData, &analysed->records);
        }
    }
    CDLOG_DEBUG(TAG) << "emit sigMbRwAnalysisFinish" << int(func);
    emit sigMbRwAnalysisFinish(err, func, pData, mcuUid);
}

// Picks the decoder by start address and announces the result. mcuUid is a reference because a
// device data answer replaces it with the module's own id.
void VirMbFunction::dealMbROriFinish(MB_DATA curMbData, QString &mcuUid)
{
    CDLOG_INFO(TAG) << "dealMbROriFinish";
    const quint16 start = quint16(curMbData.unit.startAddress());
    const quint16 count = quint16(curMbData.unit.valueCount());
    const QVector<quint16> &regs = curMbData.readValues;

    // The count is checked before the status, so a failed completion of another size vanishes.
    const auto successOf = [&](const MB_REG_BLOCK &block, EFUNC func) {
        // True means the caller may go on to decode. A failure of the right size is announced here
        // with a null record, so the branches below deal with successes only.
        if (count != block.regCnt)
            return false;
        if (curMbData.err != 0) {
            announce(curMbData.err, func, nullptr, mcuUid);
            return false;
        }
        return true;
    };

    if (start == uartConfReg.startAddr) {
        // Decodes into uartConf, which outlives this call, so bits the block does not carry keep
        // their earlier values. The other blocks use a fresh local record.
        if (successOf(uartConfReg, R_UART_CONF_V1) && decoded(MbConvert::decodeUartConf(regs, &uartConf), curMbData))
            announce(0, R_UART_CONF_V1, &uartConf, mcuUid);
    } else if (start == ethConfReg.startAddr) {
        ETH_CONF_V1 conf;
        if (successOf(ethConfReg, R_ETH_CONF_V1) && decoded(MbConvert::decodeEthConf(regs, &conf), curMbData))
            announce(0, R_ETH_CONF_V1, &conf, mcuUid);
    } else if (start == canConfReg.startAddr) {
        CAN_CONF_V1 conf;
        if (successOf(canConfReg, R_CAN_CONF_V1) && decoded(MbConvert::decodeCanConf(regs, &conf), curMbData))
            announce(0, R_CAN_CONF_V1, &conf, mcuUid);
    } else if (mqttBlockOf(start) >= 0) {
        // Passed on before any check of count or status, since a failed MQTT block must also drop
        // the record being assembled.
        dealMqttROriFinish(curMbData, mcuUid);
    } else if (start == devCommDataReg.startAddr) {
        if (!successOf(devCommDataReg, R_DEV_COMM_DATA_A000_V1))
            return;
        DEV_COMM_DATA_A000_V1 data;
        const MbConvert::Decode status = MbConvert::decodeDevCommData(regs, &data);
        // Handled ahead of decoded() because a wrong identifier is announced as error -1, whereas
        // the other refusals end without an announcement.
        if (status == MbConvert::Decode::BadIdent) {
            announce(-1, R_DEV_COMM_DATA_A000_V1, nullptr, mcuUid);
            return;
        }
        if (!decoded(status, curMbData))
            return;
        // The module names itself, also when the request went to every module.
        mcuUid = VirModbusPort::mcuUidFromWords(data.mcuUidWords[0], data.mcuUidWords[1], data.mcuUidWords[2]);
        // For a request to the all-devices id, the reply now carries the module's id in mcuUid and
        // the id the port gave in portUid.
        announce(0, R_DEV_COMM_DATA_A000_V1, &data, mcuUid);
    } else {
        CDLOG_WARN(TAG) << "unknow mb addr." << start;
    }
}

void VirMbFunction::dealMqttROriFinish(const MB_DATA &curMbData, const QString &mcuUid)
{
    const quint16 start = quint16(curMbData.unit.startAddress());
    // The caller must have checked that start belongs to an MQTT block: the index is used below
    // without a test, and -1 would read outside mqttConfReg.
    const int block = mqttBlockOf(start);
    if (quint16(curMbData.unit.valueCount()) != mqttConfReg[block].regCnt)
        return;
    // Blocks 2 to 4 fill the record that block 1 of the same module started; before it they have
    // nowhere to go. Several modules may answer their four reads interleaved over Ethernet.
    MQTT_CONF_V1 *record = block > 0 ? mqttConfUnderAssembly.object(mcuUid) : nullptr;
    // This also limits a failed read to one announcement: if block 2 fails, its record is removed,
    // and blocks 3 and 4 of that read leave here.
    if (block > 0 && !record)
        return;
    if (curMbData.err != 0) {
        // The blocks after a failed one must not complete a record: its fields would be defaults or an
        // earlier read passed off as what the module holds now.
        mqttConfUnderAssembly.remove(mcuUid);
        announce(curMbData.err, R_MQTT_CONF_V1, nullptr, mcuUid);
        return;
    }
    const QVector<quint16> &regs = curMbData.readValues;
    switch (block) {
    case 0: {
        MQTT_CONF_V1 conf;
        // The cache takes ownership of the new record and deletes one left from an earlier read of
        // the same module, so each read starts from defaults.
        if (decoded(MbConvert::decodeMqttConf1(regs, &conf), curMbData))
            mqttConfUnderAssembly.insert(mcuUid, new MQTT_CONF_V1(conf));
        break;
    }
    case 1:
        decoded(MbConvert::decodeMqttConf2(regs, record), curMbData);
        break;
    case 2:
        decoded(MbConvert::decodeMqttConf3(regs, record), curMbData);
        break;
    default:
        // readMqttConfOn requests block 4 last, so its arrival is taken as the end of the read.
        // The announced pointer still belongs to the cache.
        if (decoded(MbConvert::decodeMqttConf4(regs, record), curMbData))
            announce(0, R_MQTT_CONF_V1, record, mcuUid);
        break;
    }
}

// Write completions carry no record to decode, so the start address alone selects the function to
// announce. The id is taken by value, as a write does not change it.
void VirMbFunction::dealMbWOriFinish(MB_DATA curMbData, QString mcuUid)
{
    CDLOG_INFO(TAG) << "dealMbWOriFinish";
    const quint16 start = quint16(curMbData.unit.startAddress());
    const quint16 count = quint16(curMbData.unit.valueCount());
    const auto finish = [&](const MB_REG_BLOCK &block, EFUNC func, void *pData) {
        // A completion with another register count is dropped without an announcement, whether it
        // succeeded or failed.
        if (count == block.regCnt)
            announce(curMbData.err, func, pData, mcuUid);
    };

    if (start == uartConfReg.startAddr) {
        finish(uartConfReg, W_UART_CONF_V1, nullptr);
    } else if (start == ethConfReg.startAddr) {
        finish(ethConfReg, W_ETH_CONF_V1, nullptr);
    } else if (start == canConfReg.startAddr) {
        finish(canConfReg, W_CAN_CONF_V1, nullptr);
    } else if (mqttBlockOf(start) >= 0) {
        // The last block stands for the whole MQTT write, whatever its count.
        if (mqttBlockOf(start) == 3)
            announce(curMbData.err, W_MQTT_CONF_V1, nullptr, mcuUid);
    } else if (start == devCmdReg.startAddr) {
        // The receiver tells save from restart by the written word.
        finish(devCmdReg, W_DEV_CMD_V1, &curMbData);
    } else {
        // Nothing is announced for an address outside the known blocks, but endRequest still emits
        // replied for the request.
        CDLOG_WARN(TAG) << "unknow mb addr." << start;
    }
}
