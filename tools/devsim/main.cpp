// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/rtuslave.h"
#include "tools/devsim/simmodule.h"
#include "tools/devsim/udpresponder.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>

namespace {
int fail(const QString &why)
{
    std::fprintf(stderr, "confdev-devsim: %s\n", qPrintable(why));
    return 2;
}

// "00-12-34-56-78-9a", "00:12:34:56:78:9a" or "00123456789a".
QByteArray parseMac(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[-:]")));
    if (!QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{12}$")).match(text).hasMatch())
        return {};
    return QByteArray::fromHex(text.toLatin1());
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("confdev-devsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated I/O module for confdev: the device data block 0xA000, the UART (0x0515), Ethernet (0xA100), "
        "CAN (0xA200) and MQTT (0xA300-0xA600) blocks with factory values, and the command register 0x051F.\n"
        "Accepted writes are printed on stdout as \"write 0xADDR COUNT: VALUES\", save and restart as "
        "\"command save\" and \"command restart\"; diagnostics go to stderr, \"ready: ...\" once it serves."));
    parser.addHelpOption();

    const QCommandLineOption serialOpt(QStringLiteral("serial"),
                                       QStringLiteral("Serve Modbus RTU as a slave on serial port <port>."),
                                       QStringLiteral("port"));
    const QCommandLineOption unitOpt(QStringLiteral("unit"),
                                     QStringLiteral("Modbus unit address on the serial line (1-247, default 1)."),
                                     QStringLiteral("addr"), QStringLiteral("1"));
    const QCommandLineOption baudOpt(QStringLiteral("baud"), QStringLiteral("Serial bit rate (default 9600)."),
                                     QStringLiteral("rate"), QStringLiteral("9600"));
    const QCommandLineOption parityOpt(QStringLiteral("parity"),
                                       QStringLiteral("Serial parity: none, even or odd (default none)."),
                                       QStringLiteral("parity"), QStringLiteral("none"));
    const QCommandLineOption stopOpt(QStringLiteral("stop-bits"),
                                     QStringLiteral("Serial stop bits: 1 or 2 (default 1)."), QStringLiteral("n"),
                                     QStringLiteral("1"));
    const QCommandLineOption lineRateOpt(
        QStringLiteral("line-rate"),
        QStringLiteral("Answer each request only after the request's and its reply's transmission time at the "
                       "bit rate (11 bits a character) have passed, as on a real line."));
    const QCommandLineOption modelOpt(QStringLiteral("model"),
                                      QStringLiteral("Model name in the device data block (up to 16 characters)."),
                                      QStringLiteral("name"), SimModuleConfig().model);
    const QCommandLineOption maskOpt(QStringLiteral("mask"),
                                     QStringLiteral("Interface mask of the device data block: bits 0-3 serial, "
                                                    "4-6 CAN, 7 Ethernet (decimal or 0x hex, default 0x91)."),
                                     QStringLiteral("mask"), QStringLiteral("0x91"));
    const QCommandLineOption mcuOpt(QStringLiteral("mcu-id"), QStringLiteral("MCU unique id, 24 hexadecimal digits."),
                                    QStringLiteral("id"), QString::fromLatin1(SimModuleConfig().mcuUid.toHex()));
    const QCommandLineOption macOpt(QStringLiteral("mac"), QStringLiteral("MAC address, e.g. 00-12-34-56-78-a9."),
                                    QStringLiteral("mac"), QStringLiteral("00-12-34-56-78-a9"));
    const QCommandLineOption dropCanOpt(QStringLiteral("drop-can"),
                                        QStringLiteral("The module has no CAN port: no 0xA200 block, no CAN bits."));
    const QCommandLineOption dropEthOpt(QStringLiteral("drop-eth"),
                                        QStringLiteral("The module has no Ethernet port: no 0xA100 block, no bit 7."));
    const QCommandLineOption dropMqttOpt(QStringLiteral("drop-mqtt"),
                                         QStringLiteral("The module has no MQTT client: no 0xA300-0xA600 blocks."));
    const QCommandLineOption silentOpt(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption exceptionOpt(QStringLiteral("exception"),
                                          QStringLiteral("Answer every request with Modbus exception <code>."),
                                          QStringLiteral("code"));
    const QCommandLineOption delayOpt(QStringLiteral("delay"),
                                      QStringLiteral("Answer <ms> milliseconds after each request arrived."),
                                      QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption delayCountOpt(
        QStringLiteral("delay-count"),
        QStringLiteral("Serial side: apply --delay only to the first <n> requests and answer the later ones at "
                       "once, e.g. a first answer that comes after the master gave up and a prompt retry."),
        QStringLiteral("n"));
    const QCommandLineOption failBlockOpt(
        QStringLiteral("fail-block"),
        QStringLiteral("Answer every read and write of the block starting at <addr> (e.g. 0x0515) with Modbus "
                       "exception 4, server device failure; the other blocks answer as usual."),
        QStringLiteral("addr"));
    const QCommandLineOption ignoreWritesOpt(
        QStringLiteral("ignore-writes"),
        QStringLiteral("Acknowledge every configuration write as usual (and print it) but keep the old values, as "
                       "a module that echoes without storing does; commands are carried out."));
    const QCommandLineOption udpOpt(QStringLiteral("udp"),
                                    QStringLiteral("Answer request frames on UDP port 52685 (Ethernet side)."));
    const QCommandLineOption modulesOpt(
        QStringLiteral("modules"),
        QStringLiteral("Ethernet side: simulate <n> modules (default 1); their ids and MACs count up from --mcu-id "
                       "and --mac, and all of them answer an all-modules request in one burst."),
        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption broadcastReplyOpt(
        QStringLiteral("broadcast-reply"),
        QStringLiteral("Ethernet side: answer by broadcast to 255.255.255.255:52445, as a module on another "
                       "subnet does, instead of to the sender."));
    const QCommandLineOption badCheckOpt(QStringLiteral("bad-check"),
                                         QStringLiteral("Ethernet side: send replies whose check is off by one."));
    const QCommandLineOption wrongHeaderOpt(QStringLiteral("wrong-header"),
                                            QStringLiteral("Ethernet side: send replies with the header \"JY\"."));
    const QCommandLineOption dropFirstOpt(
        QStringLiteral("drop-first"),
        QStringLiteral("Ethernet side: each module leaves its first request to the block starting at <addr> "
                       "(e.g. 0x0515) unanswered and answers the next ones."),
        QStringLiteral("addr"));
    const QCommandLineOption neverAnswerOpt(
        QStringLiteral("never-answer"),
        QStringLiteral("Ethernet side: each module leaves every request to the block starting at <addr> unanswered."),
        QStringLiteral("addr"));
    const QCommandLineOption quietOpt(
        QStringLiteral("quiet"),
        QStringLiteral("Ethernet side: no \"reply:\" line for each datagram sent (failed sends are still printed)."));
    const QCommandLineOption lossOpt(
        QStringLiteral("loss"),
        QStringLiteral("Ethernet side: lose <percent> of the request datagrams and, independently, of the replies, "
                       "as a lossy segment does (0-100, default 0)."),
        QStringLiteral("percent"), QStringLiteral("0"));
    const QCommandLineOption lossSeedOpt(
        QStringLiteral("loss-seed"),
        QStringLiteral("Ethernet side: seed of the losses of --loss; the same seed loses the same datagrams of "
                       "the same exchange (default 1)."),
        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption ipOpt(QStringLiteral("ip"),
                                   QStringLiteral("Address of the Ethernet block, configured and in use, of every "
                                                  "simulated module (default 192.168.1.30)."),
                                   QStringLiteral("a.b.c.d"), QStringLiteral("192.168.1.30"));
    parser.addOptions({ lossOpt, lossSeedOpt, ipOpt, ignoreWritesOpt });
    parser.addOptions(
        { serialOpt,    unitOpt,        baudOpt,       parityOpt,      stopOpt,    lineRateOpt, modelOpt,
          maskOpt,      mcuOpt,         macOpt,        dropCanOpt,     dropEthOpt, dropMqttOpt, silentOpt,
          exceptionOpt, delayOpt,       delayCountOpt, failBlockOpt,   udpOpt,     modulesOpt,  broadcastReplyOpt,
          badCheckOpt,  wrongHeaderOpt, dropFirstOpt,  neverAnswerOpt, quietOpt });
    parser.process(app);

    SimModuleConfig module;
    module.model = parser.value(modelOpt);
    bool ok = false;
    module.commIfMask = parser.value(maskOpt).toUInt(&ok, 0);
    if (!ok)
        return fail(QStringLiteral("bad --mask"));
    const QString mcu = parser.value(mcuOpt);
    if (!QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{24}$")).match(mcu).hasMatch())
        return fail(QStringLiteral("--mcu-id needs 24 hexadecimal digits"));
    module.mcuUid = QByteArray::fromHex(mcu.toLatin1());
    module.mac = parseMac(parser.value(macOpt));
    if (module.mac.isEmpty())
        return fail(QStringLiteral("bad --mac"));
    const QStringList octets = parser.value(ipOpt).split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const uint octet = octets.size() == 4 ? octets[i].toUInt(&ok) : 256;
        if (octets.size() != 4 || !ok || octet > 255)
            return fail(QStringLiteral("--ip needs an IPv4 address a.b.c.d"));
        module.ip[i] = quint8(octet);
    }
    module.hasCan = !parser.isSet(dropCanOpt);
    module.hasEth = !parser.isSet(dropEthOpt);
    module.hasMqtt = !parser.isSet(dropMqttOpt);
    module.silent = parser.isSet(silentOpt);
    module.ignoreWrites = parser.isSet(ignoreWritesOpt);
    if (parser.isSet(exceptionOpt)) {
        module.exceptionCode = parser.value(exceptionOpt).toInt(&ok);
        if (!ok || module.exceptionCode < 1 || module.exceptionCode > 255)
            return fail(QStringLiteral("--exception needs a code from 1 to 255"));
    }
    module.delayMs = parser.value(delayOpt).toInt(&ok);
    if (!ok || module.delayMs < 0)
        return fail(QStringLiteral("bad --delay"));
    if (parser.isSet(failBlockOpt)) {
        module.failBlock = parser.value(failBlockOpt).toInt(&ok, 0);
        if (!ok || module.failBlock < 0 || module.failBlock > 0xFFFF)
            return fail(QStringLiteral("bad --fail-block"));
    }
    if (parser.isSet(delayCountOpt)) {
        module.delayCount = parser.value(delayCountOpt).toInt(&ok);
        if (!ok || module.delayCount < 0)
            return fail(QStringLiteral("bad --delay-count"));
    }

    if (parser.isSet(udpOpt) == parser.isSet(serialOpt))
        return fail(QStringLiteral("choose one side: --serial <port> or --udp (see --help)"));
    if (parser.isSet(udpOpt)) {
        UdpResponderConfig net;
        net.modules = parser.value(modulesOpt).toInt(&ok);
        if (!ok || net.modules < 1 || net.modules > 65536)
            return fail(QStringLiteral("--modules needs a count from 1 to 65536"));
        net.broadcastReply = parser.isSet(broadcastReplyOpt);
        net.badCheck = parser.isSet(badCheckOpt);
        net.wrongHeader = parser.isSet(wrongHeaderOpt);
        net.quiet = parser.isSet(quietOpt);
        for (const auto &[option, block] : { std::pair { &dropFirstOpt, &net.dropFirstBlock },
                                             std::pair { &neverAnswerOpt, &net.neverAnswerBlock } }) {
            if (!parser.isSet(*option))
                continue;
            const uint address = parser.value(*option).toUInt(&ok, 0);
            *block = int(address);
            if (!ok || address > 0xFFFF)
                return fail(
                    QStringLiteral("--%1 needs a register address from 0 to 0xFFFF").arg(option->names().first()));
        }
        net.lossPercent = parser.value(lossOpt).toInt(&ok);
        if (!ok || net.lossPercent < 0 || net.lossPercent > 100)
            return fail(QStringLiteral("--loss needs a percentage from 0 to 100"));
        net.lossSeed = parser.value(lossSeedOpt).toUInt(&ok);
        if (!ok)
            return fail(QStringLiteral("bad --loss-seed"));
        UdpResponder responder(module, net);
        QString error;
        if (!responder.start(&error))
            return fail(QStringLiteral("cannot bind UDP port 52685: ") + error);
        std::fprintf(stderr, "ready: udp 52685 modules %d\n", net.modules);
        return app.exec();
    }

    RtuSlaveConfig line;
    line.portName = parser.value(serialOpt);
    line.unit = parser.value(unitOpt).toInt(&ok);
    if (!ok || line.unit < 1 || line.unit > 247)
        return fail(QStringLiteral("--unit needs an address from 1 to 247"));
    line.baud = parser.value(baudOpt).toInt(&ok);
    if (!ok || line.baud <= 0)
        return fail(QStringLiteral("bad --baud"));
    const QString parity = parser.value(parityOpt);
    if (parity == QLatin1String("none")) {
        line.parity = 'N';
        module.uartParity = 0;
    } else if (parity == QLatin1String("odd")) {
        line.parity = 'O';
        module.uartParity = 1;
    } else if (parity == QLatin1String("even")) {
        line.parity = 'E';
        module.uartParity = 2;
    } else {
        return fail(QStringLiteral("--parity is none, even or odd"));
    }
    line.stopBits = parser.value(stopOpt).toInt(&ok);
    if (!ok || (line.stopBits != 1 && line.stopBits != 2))
        return fail(QStringLiteral("--stop-bits is 1 or 2"));
    line.lineRate = parser.isSet(lineRateOpt);
    module.uartAddr = quint16(line.unit);
    module.uartBaud = quint32(line.baud);
    module.uartStopBits = quint16(line.stopBits);

    SimModule sim(module);
    RtuSlave slave(&sim, line);
    return slave.run();
}
