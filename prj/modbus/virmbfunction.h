// SPDX-License-Identifier: Apache-2.0
#ifndef VIRMBFUNCTION_H
#define VIRMBFUNCTION_H

#include "comm/lib/modbus/virmodbusport.h"
#include "prj/modbus/confrecords.h"
#include "prj/modbus/devinfo.h"
#include "prj/modbus/mbconvert.h"

#include <QCache>
#include <QObject>
#include <QString>
#include <QVector>

// One block of holding registers in the module's register map.
struct MB_REG_BLOCK
{
    quint16 startAddr;
    quint16 regCnt;
};

// The module's device functions over some port: each operation becomes holding-register requests, and
// each completion of the port is matched to its function by read/write flag, start address and count,
// decoded and announced with sigMbRwAnalysisFinish. Beside that announcement every request's end comes as
// one typed Reply, like a QModbusReply: the end of the request and what the analysis made of it together.
class VirMbFunction : public QObject
{
    Q_OBJECT
public:
    enum EFUNC {
        R_UART_CONF_V1 = 0,
        R_ETH_CONF_V1 = 1,
        R_MQTT_CONF_V1 = 2,
        R_CAN_CONF_V1 = 3,
        W_UART_CONF_V1 = 4,
        W_ETH_CONF_V1 = 5,
        W_MQTT_CONF_V1 = 6,
        W_CAN_CONF_V1 = 7,
        R_DEV_COMM_DATA_A000_V1 = 8,
        W_DEV_CMD_V1 = 9,
    };
    Q_ENUM(EFUNC)

    // One request's end, whatever became of it: one per completion of the port and one per request the
    // port gave up on (request.err QModbusDevice::TimeoutError).
    struct Reply
    {
        // The request as the port ended it: read or write, start, count, status, exception code and, over
        // Ethernet, the address the answer came from.
        MB_DATA request;
        // The module id the port reported with it.
        QString portUid;
        // The device function the analysis announced for it, if any, with its status and the module's id:
        // for the device data the id the module names itself by. A successful read carries its record in
        // its member of records; the command register's write carries the word written.
        bool announced = false;
        EFUNC func = R_DEV_COMM_DATA_A000_V1;
        int err = 0;
        QString mcuUid;
        DEV_INFO records;
        quint16 commandWord = 0;
    };

    // The register map: the blocks of holding registers of each function.
    static constexpr MB_REG_BLOCK UART_CONF_REG { 0x0515, MbConvert::UART_CONF_REG_CNT };
    static constexpr MB_REG_BLOCK ETH_CONF_REG { 0xA100, MbConvert::ETH_CONF_REG_CNT };
    static constexpr MB_REG_BLOCK CAN_CONF_REG { 0xA200, MbConvert::CAN_CONF_REG_CNT };
    static constexpr MB_REG_BLOCK MQTT_CONF_REG[4] = { { 0xA300, MbConvert::MQTT_CONF1_REG_CNT },
                                                       { 0xA400, MbConvert::MQTT_STRINGS_REG_CNT },
                                                       { 0xA500, MbConvert::MQTT_STRINGS_REG_CNT },
                                                       { 0xA600, MbConvert::MQTT_STRINGS_REG_CNT } };
    static constexpr MB_REG_BLOCK DEV_COMM_DATA_REG { 0xA000, MbConvert::DEV_COMM_DATA_REG_CNT };
    static constexpr MB_REG_BLOCK DEV_CMD_REG { 0x051F, 1 };

    // Words written to the command register.
    static constexpr quint16 CMD_SAVE_CONF = 0x5A51;
    static constexpr quint16 CMD_RESET_DEV = 0x5AA2;
    // How many modules' MQTT records are kept under assembly at most.
    static constexpr int mqttAssemblyLimit = 1024;

    explicit VirMbFunction(QObject *parent = nullptr);

    // Each returns 0 when the port accepted its (last) request, -1 when it did not.
    virtual int readUartConf(QString mcuUid);
    virtual int readEthConf(QString mcuUid);
    virtual int readMqttConf(QString mcuUid);
    virtual int readCanConf(QString mcuUid);
    virtual int readDevCommData(QString mcuUid);
    virtual int writeUartConf(UART_CONF_V1 conf, QString mcuUid);
    virtual int writeEthConf(ETH_CONF_V1 conf, QString mcuUid);
    virtual int writeMqttConf(MQTT_CONF_V1 *conf, QString mcuUid);
    virtual int writeCanConf(CAN_CONF_V1 conf, QString mcuUid);
    virtual int saveDevConf(QString mcuUid);
    virtual int resetDev(QString mcuUid);

    // The block reads that follow a module's device data: those of the interfaces its mask names, in
    // the order they are to be requested (DeviceBlocks).
    static QVector<EFUNC> followUpReads(quint32 commIfMask);
    // The read operation of a read function; -1 for a function that is no block read.
    int read(EFUNC readFunc, QString mcuUid);

    // Each configuration write is followed by the save command unless this is turned off, for a caller
    // that saves once after several writes; the writes then return their last block write's result.
    void setSaveAfterWrite(bool on);
    bool saveAfterWrite() const;

signals:
    // pData points at the decoded record (MB_DATA for W_DEV_CMD_V1) while the signal is delivered, or is
    // null; the UART record lives in the object, a module's MQTT record until its next MQTT block 1 is read
    // or the assemblies of mqttAssemblyLimit other modules have been used since.
    void sigMbRwAnalysisFinish(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid);
    // Every request's end with its analysis, after the announcement (if any) of the same completion.
    void replied(const VirMbFunction::Reply &reply);

public slots:
    void slotMbOriRwFinishCb(MB_DATA curMbData, QString mcuUid);
    // A request the port gave up on: a write is announced as failed with the request's status; a read
    // is not announced (its block simply stays unread), but an MQTT record it was part of is dropped.
    void slotMbNoAnswerCb(MB_DATA curMbData, QString mcuUid);

protected:
    // The request sequences of the operations, shared by the transports.
    int readUartConfOn(VirModbusPort *port, const QString &mcuUid);
    int readEthConfOn(VirModbusPort *port, const QString &mcuUid);
    int readMqttConfOn(VirModbusPort *port, const QString &mcuUid);
    int readCanConfOn(VirModbusPort *port, const QString &mcuUid);
    int readDevCommDataOn(VirModbusPort *port, const QString &mcuUid);
    int writeUartConfOn(VirModbusPort *port, const UART_CONF_V1 &conf, const QString &mcuUid);
    int writeEthConfOn(VirModbusPort *port, const ETH_CONF_V1 &conf, const QString &mcuUid);
    int writeMqttConfOn(VirModbusPort *port, const MQTT_CONF_V1 *conf, const QString &mcuUid);
    int writeCanConfOn(VirModbusPort *port, const CAN_CONF_V1 &conf, const QString &mcuUid);
    int saveDevConfOn(VirModbusPort *port, const QString &mcuUid);
    int resetDevOn(VirModbusPort *port, const QString &mcuUid);
    // The Modbus address the requests for mcuUid carry, for a line of several modules; 0 leaves it to the
    // port (the address it was connected with, or none over Ethernet).
    virtual uchar unitOf(const QString &mcuUid) const;

    UART_CONF_V1 uartConf;

public:
    // The register map as members, read only.
    const MB_REG_BLOCK uartConfReg;
    const MB_REG_BLOCK ethConfReg;
    const MB_REG_BLOCK canConfReg;
    const MB_REG_BLOCK mqttConfReg[4];
    const MB_REG_BLOCK devCommDataReg;
    const MB_REG_BLOCK devCmdReg;

private:
    void dealMbROriFinish(MB_DATA curMbData, QString &mcuUid);
    void dealMbWOriFinish(MB_DATA curMbData, QString mcuUid);
    void dealMqttROriFinish(const MB_DATA &curMbData, const QString &mcuUid);
    // Index 0 to 3 of the MQTT block starting there, or -1.
    int mqttBlockOf(quint16 startAddr) const;
    void announce(int err, EFUNC func, void *pData, const QString &mcuUid);
    // The analysis of one end into a Reply, which is then emitted.
    void endRequest(const MB_DATA &curMbData, const QString &mcuUid, bool answered);
    int readBlock(VirModbusPort *port, const MB_REG_BLOCK &block, const QString &mcuUid);
    int writeBlock(VirModbusPort *port, const MB_REG_BLOCK &block, const QVector<quint16> &regs, const QString &mcuUid);
    // The end of every configuration write: the save command, or the block write's own result.
    int finishWrite(VirModbusPort *port, int blockResult, const QString &mcuUid);

    bool saveAfterWriteOn = true;
    // The reply of the end under analysis; its announcement goes into it.
    Reply *analysed = nullptr;

    // The MQTT record under assembly of each module, shared by every function object. Any host can
    // answer with a block 1 for a module id of its own, so only the modules used last are kept.
    static QCache<QString, MQTT_CONF_V1> mqttConfUnderAssembly;
};

#endif // VIRMBFUNCTION_H
