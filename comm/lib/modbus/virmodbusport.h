// SPDX-License-Identifier: Apache-2.0
#ifndef VIRMODBUSPORT_H
#define VIRMODBUSPORT_H

#include <QByteArray>
#include <QModbusDataUnit>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

// One holding-register request and, once it completes, its outcome.
struct MB_DATA
{
    QString mcuUid;
    int rw; // 1 read, 0 write
    int err; // 0 success, else a QModbusDevice::Error value (serial) or 1 / 2 for a read / write exception (Ethernet)
    uchar devId;
    QVector<quint16> readValues;
    QModbusDataUnit unit;
    // Serial: the Modbus exception code when the module refused the request (err is then the protocol
    // error, as for an answer that does not fit the request); 0 otherwise.
    quint8 exceptionCode = 0;
    // Ethernet: the address the answer came from; empty for a request that got none, and on the serial line.
    QString source;
};

// The port the device functions talk through, whatever the transport. Requests return at once;
// each accepted request is answered later by one mbRwFinish_sig.
//
// The static members are the codec of the Ethernet frames, which carry a Modbus RTU PDU (without CRC)
// to the module named by its 12-byte MCU id:
//   request "QV" 0x00, 12 id bytes, PDU length n, PDU, 16-bit check            (n + 18 bytes)
//   reply   "JX" 0x00, 12 id bytes, blocks {echo length, echo PDU, response length, response PDU}, check
class VirModbusPort : public QObject
{
    Q_OBJECT
public:
    // A completion decoded from one reply block and the id of the module that sent it.
    using ReplyBlock = QPair<MB_DATA, QString>;

    static constexpr int frameHeaderSize = 3;
    static constexpr int mcuUidByteCount = 12;
    // The id that addresses every module: twelve 0xFF bytes. On a serial line it stands for the one module
    // the port is connected to.
    static inline const QString allDevicesUid = QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFFF");
    // Header, id and PDU length byte of a request; the blocks of a reply start at the same offset.
    static constexpr int framePduOffset = frameHeaderSize + mcuUidByteCount + 1;
    static constexpr int frameCheckSize = 2;
    static constexpr int maxPduSize = 255;
    // A module answers each request frame with a reply of its own, and the tool has at most 13 requests
    // out to one module at a time (the 8 reads of a full read and the 5 frames of an MQTT write); blocks
    // past this many in one datagram are not reported, so that no datagram costs its receiver more than
    // this many completions.
    static constexpr int maxReplyBlocks = 16;
    // Modbus function codes the frames carry; an exception answer sets the top bit.
    static constexpr uchar fcReadHolding = 0x03;
    static constexpr uchar fcWriteSingle = 0x06;
    static constexpr uchar fcWriteMultiple = 0x10;
    static constexpr uchar exceptionFlag = 0x80;

    explicit VirModbusPort(QObject *parent = nullptr);

    virtual void closePort();
    virtual int writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid);
    virtual int writeHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid);
    virtual int readHoldingReg(int startAddress, ushort cnt, QString mcuUid);
    virtual int readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid);

    // Modbus function 3 PDU: unit, 0x03, start, count (6 bytes).
    static QByteArray getMbOriCommDataReadHoldingReg(uchar devId, int startAddress, ushort cnt);
    // Modbus function 16 PDU: unit, 0x10, start, count, byte count, values (7 + 2 * cnt bytes).
    static QByteArray getMbOriCommDataWriteHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data);
    // The 12 id bytes of a 24-digit hex id; *ok is false when the text is unusable.
    static QByteArray mcuUidToBytes(QString mcuUid, bool *ok);
    // The id text of three big-endian id words: 24 lower-case hex digits.
    static QString mcuUidFromWords(quint32 word0, quint32 word1, quint32 word2);
    static quint16 frameCheck(const uchar *bytes, int length);
    // The check over the first length bytes of bytes (never past its end).
    static quint16 frameCheck(const QByteArray &bytes, int length);
    // The request frame carrying pdu to the module with these 12 id bytes; empty when the PDU does not
    // fit its one-byte length.
    static QByteArray buildRequestFrame(const QByteArray &mcuUidBytes, const QByteArray &pdu);
    // One (completion, id) pair per block of an accepted reply datagram, in block order, at most
    // maxReplyBlocks; none when the header or check is wrong.
    static QVector<ReplyBlock> decodeReplyFrame(QByteArray datagram);

signals:
    // Receivers take the device id from the second argument: Ethernet completions leave curMbData.mcuUid empty.
    void mbRwFinish_sig(MB_DATA curMbData, QString mcuUid);
    // Answers claimed to come from module mcuUid cannot all be the module's: they came from another source
    // address than its first ones, or one request was answered twice in two ways. The protocol carries no
    // proof of origin, so which of them was the module's cannot be told; detail says what was seen.
    void mbConflict_sig(QString mcuUid, QString detail);
};

#endif // VIRMODBUSPORT_H
