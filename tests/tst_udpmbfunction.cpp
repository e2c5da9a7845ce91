#include "prj/modbus/udpmbfunction.h"
#include "tests/support/netns.h"
#include "tests/support/testenv.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

namespace {

const QString DEVICE = QStringLiteral("0123456789abcdef01234567");

} // namespace

// The PC side runs in a namespace of its own with one adapter; a socket in the module namespace captures
// the frames the function layer broadcasts.
class TestUdPMbFunction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void searchFrame_data();
    void searchFrame();
    void badIdSearchSendsNothing();
    void readDevCommDataAlwaysZero_data();
    void readDevCommDataAlwaysZero();
    void ethWriteIsTwoFrames();
    void badIdConfigurationRefused();

private:
    // The frames captured so far, after waiting for at least count of them. A test shows that nothing was
    // sent by sending a good request afterwards and finding it first.
    QList<QByteArray> captured(int count);

    NetNs *net = nullptr;
    QString pc;
    QString mod;
    QUdpSocket *capture = nullptr;
    QList<QByteArray> frames;
    UdPMbFunction *func = nullptr;
};

void TestUdPMbFunction::init()
{
    CONFDEV_REQUIRE(NetNs::available(), "network namespaces need root and iproute2");
    net = new NetNs;
    pc = net->addNamespace("pc");
    mod = net->addNamespace("mod");
    QVERIFY2(!pc.isEmpty() && !mod.isEmpty(), qPrintable(net->lastError()));
    QVERIFY2(net->addLink(pc, "eth0", "10.1.0.1/24", mod, "m0", "10.1.0.2/24"), qPrintable(net->lastError()));
    capture = new QUdpSocket;
    bool bound = false;
    QVERIFY(net->runIn(mod, [&] {
        bound = capture->bind(QHostAddress(QHostAddress::AnyIPv4), ModbusPortForUdpBroadcast::devicePort);
    }));
    QVERIFY2(bound, qPrintable(capture->errorString()));
    connect(capture, &QUdpSocket::readyRead, this, [this] {
        while (capture->hasPendingDatagrams())
            frames.append(capture->receiveDatagram().data());
    });
    QVERIFY2(net->enter(pc), qPrintable(net->lastError()));
    func = new UdPMbFunction;
}

void TestUdPMbFunction::cleanup()
{
    delete func;
    func = nullptr;
    delete capture;
    capture = nullptr;
    frames.clear();
    delete net;
    net = nullptr;
}

QList<QByteArray> TestUdPMbFunction::captured(int count)
{
    if (!QTest::qWaitFor([&] { return frames.size() >= count; }, 5000))
        qWarning() << "captured" << frames.size() << "of" << count << "frames";
    return frames;
}

void TestUdPMbFunction::searchFrame_data()
{
    QTest::addColumn<QString>("mcuUid");
    QTest::addColumn<QByteArray>("idBytes");

    QTest::newRow("all devices") << "FFFFFFFFFFFFFFFFFFFFFFFF" << QByteArray(12, char(0xFF));
    QTest::newRow("one device") << DEVICE << QByteArray::fromHex(DEVICE.toLatin1());
}

void TestUdPMbFunction::searchFrame()
{
    QFETCH(QString, mcuUid);
    QFETCH(QByteArray, idBytes);

    func->searchDevByEth(mcuUid);
    const QList<QByteArray> got = captured(1);
    QCOMPARE(got.size(), 1);
    const QByteArray frame = got.first();
    QCOMPARE(frame.size(), 24);
    QCOMPARE(frame.left(3), QByteArray("QV\0", 3));
    QCOMPARE(frame.mid(3, 12), idBytes);
    QCOMPARE(frame.mid(15, 7).toHex(),
             QByteArray("06"
                        "0103a0000023"));
    const quint16 check = VirModbusPort::frameCheck(frame, 22);
    QCOMPARE(uchar(frame.at(22)), uchar(check >> 8));
    QCOMPARE(uchar(frame.at(23)), uchar(check & 0xFF));
}

void TestUdPMbFunction::badIdSearchSendsNothing()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ERR mcuUid"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("searchDevByEth bad mcuUid, nothing sent"));
    func->searchDevByEth(DEVICE.left(23));
    // A good search after it must be the first frame to arrive.
    func->searchDevByEth(DEVICE);
    const QList<QByteArray> got = captured(1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().mid(3, 12), QByteArray::fromHex(DEVICE.toLatin1()));
}

void TestUdPMbFunction::readDevCommDataAlwaysZero_data()
{
    QTest::addColumn<QString>("mcuUid");
    QTest::addColumn<int>("frameCount");

    QTest::newRow("own id, nobody answers") << DEVICE << 1;
    QTest::newRow("23 characters") << DEVICE.left(23) << 0;
    QTest::newRow("not hexadecimal") << QString(24, 'g') << 0;
}

void TestUdPMbFunction::readDevCommDataAlwaysZero()
{
    QFETCH(QString, mcuUid);
    QFETCH(int, frameCount);

    QCOMPARE(func->readDevCommData(mcuUid), 0);
    func->readUartConf(DEVICE);
    const QList<QByteArray> got = captured(frameCount + 1);
    QCOMPARE(got.size(), frameCount + 1);
    // The UART read that follows is the last frame; a search before it names the same module.
    QCOMPARE(uchar(got.last().at(18)), uchar(0x05));
    if (frameCount)
        QCOMPARE(got.first().mid(3, 12), QByteArray::fromHex(mcuUid.toLatin1()));
}

void TestUdPMbFunction::ethWriteIsTwoFrames()
{
    ETH_CONF_V1 conf;
    conf.protoA = 1;
    conf.protoB = 1;
    conf.ip = 192u | 168u << 8 | 1u << 16 | 30u << 24;
    QCOMPARE(func->writeEthConf(conf, DEVICE), 0);
    func->readUartConf(DEVICE);
    const QList<QByteArray> got = captured(3);
    QCOMPARE(got.size(), 3);
    QCOMPARE(uchar(got.at(2).at(18)), uchar(0x05));

    const QByteArray block = got.at(0);
    QCOMPARE(uchar(block.at(15)), uchar(61));
    QCOMPARE(block.size(), 61 + 18);
    QCOMPARE(block.mid(16, 7).toHex(), QByteArray("0110a100001b36"));
    QCOMPARE(block.mid(23, 10).toHex(),
             QByteArray("00010003000"
                        "01e01a8c0"));

    const QByteArray save = got.at(1);
    QCOMPARE(uchar(save.at(15)), uchar(9));
    QCOMPARE(save.mid(16, 9).toHex(), QByteArray("0110051f0001025a51"));
}

void TestUdPMbFunction::badIdConfigurationRefused()
{
    const QString bad = DEVICE.left(23);
    MQTT_CONF_V1 mqtt;
    QCOMPARE(func->readUartConf(bad), -1);
    QCOMPARE(func->readMqttConf(bad), -1);
    QCOMPARE(func->writeUartConf(UART_CONF_V1(), bad), -1);
    QCOMPARE(func->writeMqttConf(&mqtt, bad), -1);
    QCOMPARE(func->resetDev(bad), -1);
    func->readUartConf(DEVICE);
    const QList<QByteArray> got = captured(1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(uchar(got.first().at(18)), uchar(0x05));
}

QTEST_GUILESS_MAIN(TestUdPMbFunction)
#include "tst_udpmbfunction.moc"
