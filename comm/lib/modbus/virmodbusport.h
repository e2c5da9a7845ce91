#ifndef VIRMODBUSPORT_H
#define VIRMODBUSPORT_H

#include <QModbusDataUnit>
#include <QObject>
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
};

// The port the device functions talk through, whatever the transport. Requests return at once;
// each accepted request is answered later by one mbRwFinish_sig.
class VirModbusPort : public QObject
{
    Q_OBJECT
public:
    explicit VirModbusPort(QObject *parent = nullptr);

    virtual void closePort();
    virtual int writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid);
    virtual int writeHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid);
    virtual int readHoldingReg(int startAddress, ushort cnt, QString mcuUid);
    virtual int readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid);

signals:
    // Receivers take the device id from the second argument: Ethernet completions leave curMbData.mcuUid empty.
    void mbRwFinish_sig(MB_DATA curMbData, QString mcuUid);
};

#endif // VIRMODBUSPORT_H
