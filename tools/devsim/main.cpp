// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/busmodule.h"
#include "tools/devsim/rtubus.h"
#include "tools/devsim/rtuslave.h"
#include "tools/devsim/simmodule.h"
#include "tools/devsim/simmqtt.h"
#include "tools/devsim/udpresponder.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Prints the reason on stderr and hands back 2, the exit status for a bad command line or a side
// that cannot start. It does not end the program itself: main has to return its result, or it
// would run on with the bad value.
int fail(const QString &why)
{
    std::fprintf(stderr, "confdev-devsim: %s\n", qPrintable(why));
    return 2;
}

// The "mqtt" object of a profile file (as confdev-cli writes one with --show-secrets): the fields it gives,
// the factory values for the others.
bool readMqttProfile(const QString &path, MQTT_CONF_V1 *conf, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("--mqtt-profile %1: %2").arg(path, file.errorString());
        return false;
    }
    // Text that is not JSON, a top level that is no object and a missing "mqtt" member all
    // collapse into an empty object here, so the one test below catches them all. An "mqtt" object
    // without any field is refused by it as well.
    const QJsonObject mqtt = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("mqtt")).toObject();
    if (mqtt.isEmpty()) {
        *error = QStringLiteral("--mqtt-profile %1: no \"mqtt\" object").arg(path);
        return false;
    }
    // The fallback of each field is what *conf holds already. It applies to an absent key and also
    // to one of another JSON type: a serverPort written as the string "1883" is not converted, the
    // port stays as it was.
    const auto text = [&mqtt](const char *key, const QString &otherwise) {
        return mqtt.value(QLatin1String(key)).toString(otherwise);
    };
    conf->enable = mqtt.value(QStringLiteral("enable")).toBool(conf->enable);
    conf->pubMode = mqtt.value(QStringLiteral("pubMode")).toInt(conf->pubMode);
    conf->pubIntervalSec = float(mqtt.value(QStringLiteral("pubIntervalSec")).toDouble(conf->pubIntervalSec));
    conf->type = mqtt.value(QStringLiteral("type")).toInt(conf->type);
    conf->serverPort = quint16(mqtt.value(QStringLiteral("serverPort")).toInt(conf->serverPort));
    conf->pubTopic = text("pubTopic", conf->pubTopic);
    conf->subTopic = text("subTopic", conf->subTopic);
    conf->serverAddr = text("serverAddr", conf->serverAddr);
    conf->userName = text("userName", conf->userName);
    conf->password = text("password", conf->password);
    conf->clientId = text("clientId", conf->clientId);
    conf->productKey = text("productKey", conf->productKey);
    conf->deviceName = text("deviceName", conf->deviceName);
    conf->deviceSecret = text("deviceSecret", conf->deviceSecret);
    return true;
}

// "00-12-34-56-78-9a", "00:12:34:56:78:9a" or "00123456789a".
QByteArray parseMac(QString text)
{
    // The separators go wherever they stand, so only the digits left over count, and
    // "0012-3456-789a" is accepted too. Success gives exactly 6 bytes. Anything else gives an
    // empty array, which the callers test for. The text is taken by value because it is changed
    // here.
    text.remove(QRegularExpression(QStringLiteral("[-:]")));
    if (!QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{12}$")).match(text).hasMatch())
        return {};
    return QByteArray::fromHex(text.toLatin1());
}

// "none", "odd" or "even" as the letter a UART's settings are written with; false for anything else.
bool parseParity(const QString &text, char *parity)
{
    // The words are matched exactly, so "Even" is refused, as is "mark", although BusLine can
    // report mark parity. The lookup asks contains() first, since value() would return a zero
    // character for an unknown word. On failure *parity keeps its old value.
    const QHash<QString, char> letters = { { QStringLiteral("none"), 'N' },
                                           { QStringLiteral("odd"), 'O' },
                                           { QStringLiteral("even"), 'E' } };
    if (!letters.contains(text))
        return false;
    *parity = letters.value(text);
    return true;
}

// One --bus-module: "addr=17,baud=19200,parity=even,stop=1,uid=...,mac=...,model=...,proto=ascii". What it
// leaves out comes from the other options: line settings from --baud, --parity and --stop-bits, the id and
// MAC counted up from --mcu-id and --mac by the module's place among the --bus-module options.
bool parseBusModule(const QString &fields, SimModuleConfig *module, BusModuleConfig *bus, QString *error)
{
    // The caller has preset bus->address to --unit, so the address alone cannot tell whether the
    // field was given. This flag remembers it.
    bool hasAddress = false;
    for (const QString &field : fields.split(QLatin1Char(','))) {
        // Without a '=' eq is -1, and left(-1) returns the whole field: "baud" becomes the key
        // "baud" with an empty value, which then fails as a bad number. A misspelled name without
        // a value is reported as unknown.
        const int eq = field.indexOf(QLatin1Char('='));
        const QString key = field.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : field.mid(eq + 1).trimmed();
        // True only if at least one character stands before the '='. Most branches replace it with
        // their own verdict; "model" has none and relies on this one, so "model" alone is refused
        // while "model=" sets an empty name.
        bool ok = eq > 0;
        if (key == QLatin1String("addr")) {
            bus->address = value.toInt(&ok);
            ok = ok && bus->address >= 1 && bus->address <= 247;
            hasAddress = ok;
        } else if (key == QLatin1String("baud")) {
            bus->format.baud = value.toInt(&ok);
            // BusLine::format() reports a rate outside its table as 0, so a module at such a rate
            // could never match what the tool has set.
            ok = ok && BusLine::isStandardBaud(bus->format.baud);
        } else if (key == QLatin1String("parity")) {
            ok = parseParity(value, &bus->format.parity);
        } else if (key == QLatin1String("stop")) {
            bus->format.stopBits = value.toInt(&ok);
            ok = ok && (bus->format.stopBits == 1 || bus->format.stopBits == 2);
        } else if (key == QLatin1String("uid")) {
            // The pattern has to be tested because fromHex skips characters that are not
            // hexadecimal digits instead of failing. The 24 digits make 12 bytes. A bad value is
            // still stored, but the false result below makes main stop before it is used.
            ok = QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{24}$")).match(value).hasMatch();
            module->mcuUid = QByteArray::fromHex(value.toLatin1());
        } else if (key == QLatin1String("mac")) {
            module->mac = parseMac(value);
            ok = !module->mac.isEmpty();
        } else if (key == QLatin1String("model")) {
            module->model = value;
        } else if (key == QLatin1String("proto")) {
            ok = value == QLatin1String("rtu") || value == QLatin1String("ascii");
            // Assigned for "rtu" as well as "ascii", so when a field is repeated the last one
            // holds, as it does for the other fields.
            bus->asciiProtocol = value == QLatin1String("ascii");
        } else {
            *error = QStringLiteral("--bus-module \"%1\": unknown field \"%2\"").arg(fields, key);
            return false;
        }
        if (!ok) {
            *error = QStringLiteral("--bus-module \"%1\": bad %2").arg(fields, field.trimmed());
            return false;
        }
    }
    // Reached only when every field was good. A spec such as "baud=19200" still fails here: the
    // line settings may come from the common options, the address may not.
    if (!hasAddress)
        *error = QStringLiteral("--bus-module \"%1\" needs addr=1..247").arg(fields);
    return hasAddress;
}
} // namespace

// Collects the options common to all sides in one SimModuleConfig, then starts exactly one side:
// UDP, the simulated bus or a serial port. Each value is checked before the side that uses it
// starts, and a bad one returns through fail(). Options that belong to another side are not looked
// at: a bad --loss goes unnoticed with --serial, and a bad --baud with --udp. The objects of the
// chosen side live on this function's stack until its loop has ended.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("confdev-devsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated I/O module for confdev: the device data block 0xA000, the UART (0x0515), Ethernet (0xA100), "
        "CAN (0xA200) and MQTT (0xA300-0xA600) blocks with factory values, and the command register 0x051F.\n"
        "Accepted writes are printed on stdout as \"write 0xADDR COUNT: VALUES\", save and restart as "
        "\"command save\" and \"command restart\"; diagnostics go to stderr, \"ready: ...\" once it serves. On a "
        "--bus every stdout line begins with the module's \"unit N: \", and \"unit N: ascii-to-rtu\" reports an "
        "ASCII-to-RTU switch it took.\n"
        "With its MQTT block enabled, a module's MQTT client logs in to the block's broker after each restart "
        "command (and at start, see --mqtt-profile) with the block's identity (its client id, or its uid where "
        "the block has none; on the cloud platform the signed login of client id <productKey>.<deviceName>), "
        "publishes {\"uid\", \"seq\", \"di\", \"ai\"} on its publish topic (periodically, or on change: the "
        "inputs change every second; when asked: on {\"cmd\":\"read\"} on its subscribe topic) and logs in again "
        "3 s after a refusal or a lost connection; its lines on stderr begin with \"mqtt <uid>: \".\n"
        "Linux keeps the rate, the stop bits and odd parity a program sets on a pseudo-terminal but drops the "
        "parity-enable flag, so on a --bus even parity looks like none, unless the program keeps its requested "
        "character format in the pseudo-terminal's window size (ws_xpixel 0x4346, ws_ypixel the c_cflag size, "
        "stop, parity and odd bits, 0x8000 for mark or space), as confdev's test programs do."));
    parser.addHelpOption();

    // Options declared with a default text always yield a value and are converted below without
    // asking. Those without one, such as this, yield an empty text when absent, so a numeric one
    // has to be tested with isSet() before its conversion, which would fail otherwise.
    const QCommandLineOption serialOpt(QStringLiteral("serial"),
                                       QStringLiteral("Serve Modbus RTU as a slave on serial port <port>."),
                                       QStringLiteral("port"));
    const QCommandLineOption busOpt(
        QStringLiteral("bus"),
        QStringLiteral("Simulate an RS-485 bus: make a pseudo-terminal, offer the tool's end of it as the symlink "
                       "<link> (removed on exit) and play the modules of --bus-module on it. Each frame reaches "
                       "the modules with the line settings the tool has set on its end; a module at other "
                       "settings receives garbage and never answers."),
        QStringLiteral("link"));
    // The field names listed in this help are the ones parseBusModule compares against. A new
    // field has to be added in both places, since an unlisted key is refused there.
    const QCommandLineOption busModuleOpt(
        QStringLiteral("bus-module"),
        QStringLiteral(
            "A module on the --bus line (repeatable): "
            "addr=N[,baud=RATE][,parity=none|even|odd][,stop=1|2][,uid=ID][,mac=MAC][,model=NAME]"
            "[,proto=rtu|ascii]. Unset fields come from --baud, --parity, --stop-bits and --model; "
            "ids and MACs count up from --mcu-id and --mac by the module's place. proto=ascii: the "
            "module starts in the ASCII protocol and takes Modbus only after the ASCII-to-RTU switch "
            "for its address. Without --bus-module the bus holds one module at --unit. --silent, --exception, "
            "--delay, --delay-count and --fail-block apply to every module."),
        QStringLiteral("fields"));
    const QCommandLineOption busNoiseOpt(
        QStringLiteral("bus-noise"),
        QStringLiteral("Bus side: a frame that no module answers is followed by a few bytes of noise, never a "
                       "valid frame."));
    const QCommandLineOption busNoiseRateOpt(
        QStringLiteral("bus-noise-rate"),
        QStringLiteral("Bus side: single bytes of noise towards the tool, <n> a second on average, whenever no "
                       "module answers (also before the tool opens its end, where they wait): garbage between "
                       "frames, as on a disturbed line. 10 % of 9600 bit/s is 87."),
        QStringLiteral("n"));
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
                       "bit rate (11 bits a character) have passed, as on a real line. On the bus: a request "
                       "ends once its bytes would have been sent and the line has been silent for 3.5 "
                       "characters; the reply then leaves byte by byte at the line's rate."));
    // The default comes from SimModuleConfig itself, so the value shown by --help and the one a
    // module has without the option cannot drift apart.
    const QCommandLineOption modelOpt(QStringLiteral("model"),
                                      QStringLiteral("Model name in the device data block (up to 16 characters)."),
                                      QStringLiteral("name"), SimModuleConfig().model);
    const QCommandLineOption maskOpt(QStringLiteral("mask"),
                                     QStringLiteral("Interface mask of the device data block: bits 0-3 serial, "
                                                    "4-6 CAN, 7 Ethernet (decimal or 0x hex, default 0x91)."),
                                     QStringLiteral("mask"), QStringLiteral("0x91"));
    // The default id is written out as hexadecimal digits because the option's text, given or
    // default, goes through the same check and fromHex call below.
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
    // There is no default text here because absence means something: without the option no limit
    // is set, whereas 0 is a limit that delays nothing.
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
    const QCommandLineOption nextIpOpt(
        QStringLiteral("next-ip"),
        QStringLiteral("Ethernet block: the address configured for the next start (a write not followed by a "
                       "restart yet); --ip stays the address in use."),
        QStringLiteral("a.b.c.d"));
    const QCommandLineOption failWriteOpt(
        QStringLiteral("fail-write"),
        QStringLiteral("Answer every write of the block starting at <addr> with Modbus exception 4; its reads answer "
                       "as usual."),
        QStringLiteral("addr"));
    const QCommandLineOption ignoreWritesOpt(
        QStringLiteral("ignore-writes"),
        QStringLiteral("Acknowledge every configuration write as usual (and print it) but keep the old values, as "
                       "a module that echoes without storing does; commands are carried out."));
    const QCommandLineOption factoryOpt(
        QStringLiteral("factory-profile"),
        QStringLiteral("Start at the values of confdev's factory profile (\"defaults\"): an ASCII interval of 500 ms "
                       "and a second DNS server 114.114.114.114, where this module reports 1000 ms and none."));
    const QCommandLineOption restartOpt(
        QStringLiteral("restart-ms"),
        QStringLiteral("Ethernet side: after a restart command the module answers nothing for <ms> milliseconds, "
                       "as it starts, then uses its configured address; without it the module answers on at once "
                       "with the address it had."),
        QStringLiteral("ms"));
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
        QStringLiteral("Ethernet side: no \"reply:\" line for each datagram sent (failed sends are still printed). "
                       "Bus side: no diagnostic line for each frame. MQTT: no line for each publication."));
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
    const QCommandLineOption mqttProfileOpt(
        QStringLiteral("mqtt-profile"),
        QStringLiteral("The modules start with the \"mqtt\" block of profile <file> (as confdev-cli read "
                       "--show-secrets writes one) in place of the factory block; with \"enable\" true their MQTT "
                       "clients log in at start."),
        QStringLiteral("file"));
    // An option has to be in one of these two lists to exist for the parser. One declared above
    // but left out would be rejected as unknown on the command line, and isSet() would report it
    // as absent.
    parser.addOptions({ lossOpt, lossSeedOpt, ipOpt, ignoreWritesOpt, restartOpt, failWriteOpt, nextIpOpt,
                        busNoiseRateOpt, mqttProfileOpt, factoryOpt });
    parser.addOptions({ serialOpt,   busOpt,         busModuleOpt, busNoiseOpt,    unitOpt,    baudOpt,
                        parityOpt,   stopOpt,        lineRateOpt,  modelOpt,       maskOpt,    mcuOpt,
                        macOpt,      dropCanOpt,     dropEthOpt,   dropMqttOpt,    silentOpt,  exceptionOpt,
                        delayOpt,    delayCountOpt,  failBlockOpt, udpOpt,         modulesOpt, broadcastReplyOpt,
                        badCheckOpt, wrongHeaderOpt, dropFirstOpt, neverAnswerOpt, quietOpt });
    // Prints the help or the complaint about an unknown option and ends the program by itself, so
    // the code below sees only known options. Their values are still unchecked text.
    parser.process(app);

    SimModuleConfig module;
    module.model = parser.value(modelOpt);
    // Shared by the numeric conversions below. Each one overwrites it, so it has to be tested
    // before the next conversion, or an earlier failure is lost.
    bool ok = false;
    // Base 0 lets the prefix choose the number system: "0x91" and "145" are the same mask, with
    // bits 0, 4 and 7 set, which is one serial, one CAN and the Ethernet bit. By the same rule a
    // leading zero means octal, so "010" is 8.
    module.commIfMask = parser.value(maskOpt).toUInt(&ok, 0);
    if (!ok)
        return fail(QStringLiteral("bad --mask"));
    const QString mcu = parser.value(mcuOpt);
    // Checked before the conversion for the same reason as the uid field of --bus-module: fromHex
    // would quietly shorten a text with wrong characters.
    if (!QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{24}$")).match(mcu).hasMatch())
        return fail(QStringLiteral("--mcu-id needs 24 hexadecimal digits"));
    module.mcuUid = QByteArray::fromHex(mcu.toLatin1());
    module.mac = parseMac(parser.value(macOpt));
    if (module.mac.isEmpty())
        return fail(QStringLiteral("bad --mac"));
    const auto parseIp = [&parser](const QCommandLineOption &option, quint8 *ip) {
        const QStringList octets = parser.value(option).split(QLatin1Char('.'));
        for (int i = 0; i < 4; ++i) {
            bool valid = false;
            // With more or fewer than four parts the list is not indexed at all, and 256 stands in
            // as a value no octet can have. An empty part, as in "1.2..4", leaves valid false.
            const uint octet = octets.size() == 4 ? octets[i].toUInt(&valid) : 256;
            if (octets.size() != 4 || !valid || octet > 255)
                return false;
            ip[i] = quint8(octet);
        }
        return true;
    };
    if (!parseIp(ipOpt, module.ip))
        return fail(QStringLiteral("--ip needs an IPv4 address a.b.c.d"));
    // Without --next-ip the text would be empty and fail the parser, so it is parsed only when
    // given; otherwise nextIp keeps the default of SimModuleConfig.
    if (parser.isSet(nextIpOpt) && !parseIp(nextIpOpt, module.nextIp))
        return fail(QStringLiteral("--next-ip needs an IPv4 address a.b.c.d"));
    module.hasCan = !parser.isSet(dropCanOpt);
    module.hasEth = !parser.isSet(dropEthOpt);
    module.hasMqtt = !parser.isSet(dropMqttOpt);
    module.silent = parser.isSet(silentOpt);
    module.ignoreWrites = parser.isSet(ignoreWritesOpt);
    module.factoryProfile = parser.isSet(factoryOpt);
    if (parser.isSet(restartOpt)) {
        // Set only when the option is given, so that its absence stays with the default of
        // SimModuleConfig. A pause of 0 is accepted.
        module.restartMs = parser.value(restartOpt).toInt(&ok);
        if (!ok || module.restartMs < 0)
            return fail(QStringLiteral("bad --restart-ms"));
    }
    if (parser.isSet(exceptionOpt)) {
        module.exceptionCode = parser.value(exceptionOpt).toInt(&ok);
        // A Modbus exception code is a single byte, and 0 is no exception. The conversion above is
        // decimal only, so "0x04" is refused, unlike in the options that take register addresses.
        if (!ok || module.exceptionCode < 1 || module.exceptionCode > 255)
            return fail(QStringLiteral("--exception needs a code from 1 to 255"));
    }
    module.delayMs = parser.value(delayOpt).toInt(&ok);
    if (!ok || module.delayMs < 0)
        return fail(QStringLiteral("bad --delay"));
    // Both options name the first register of a block and differ only in the field they fill, so
    // pairs of pointers share one check. Base 0 accepts 0x0515 as well as 1301, and the range is
    // that of a 16-bit register address. An option that is absent leaves its field at the default.
    for (const auto &[option, block] :
         { std::pair { &failBlockOpt, &module.failBlock }, std::pair { &failWriteOpt, &module.failWriteBlock } }) {
        if (!parser.isSet(*option))
            continue;
        *block = parser.value(*option).toInt(&ok, 0);
        if (!ok || *block < 0 || *block > 0xFFFF)
            return fail(QStringLiteral("bad --%1").arg(option->names().first()));
    }
    if (parser.isSet(mqttProfileOpt)) {
        QString error;
        // The profile is laid over the values mqttStart has by default, which is why the struct is
        // passed in and not returned.
        if (!readMqttProfile(parser.value(mqttProfileOpt), &module.mqttStart, &error))
            return fail(error);
        // Set only after the file was read, so the flag and the values in mqttStart belong
        // together.
        module.mqttAtStart = true;
    }
    // Declared before the modules, which start their clients through it, so that it outlives them.
    SimMqtt mqtt(parser.isSet(quietOpt));
    // The lambda holds mqtt by reference and travels inside the module configuration. It has to be
    // assigned before the configuration is handed to a side below, since a configuration passed on
    // earlier would carry no callback.
    module.mqttStarting = [&mqtt](const QByteArray &mcuUid, const MQTT_CONF_V1 &conf, int delayMs) {
        mqtt.start(mcuUid, conf, delayMs);
    };
    if (parser.isSet(delayCountOpt)) {
        // Negative counts are refused because BusModule::takeDelayMs reads them as no limit. With
        // --delay 500 --delay-count 1 its first call returns 500 and raises its counter to 1, and
        // the later calls return 0.
        module.delayCount = parser.value(delayCountOpt).toInt(&ok);
        if (!ok || module.delayCount < 0)
            return fail(QStringLiteral("bad --delay-count"));
    }

    // The three switches are added up as 0 or 1, so both no side (0) and two sides at once (2) are
    // turned away. Past this point, if --udp and --bus are both absent, --serial must be present.
    if (int(parser.isSet(udpOpt)) + int(parser.isSet(serialOpt)) + int(parser.isSet(busOpt)) != 1)
        return fail(QStringLiteral("choose one side: --serial <port>, --bus <link> or --udp (see --help)"));
    if (parser.isSet(udpOpt)) {
        UdpResponderConfig net;
        net.modules = parser.value(modulesOpt).toInt(&ok);
        if (!ok || net.modules < 1 || net.modules > 65536)
            return fail(QStringLiteral("--modules needs a count from 1 to 65536"));
        net.broadcastReply = parser.isSet(broadcastReplyOpt);
        net.badCheck = parser.isSet(badCheckOpt);
        net.wrongHeader = parser.isSet(wrongHeaderOpt);
        net.quiet = parser.isSet(quietOpt);
        // As for the block options above, but read as unsigned. The range test uses that unsigned
        // value and not the stored int, in which 0xFFFFFFFF would show up as -1 on the usual
        // platforms.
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
        // Every unsigned number is a valid seed, 0 included, so only a text that is no number
        // fails.
        net.lossSeed = parser.value(lossSeedOpt).toUInt(&ok);
        if (!ok)
            return fail(QStringLiteral("bad --loss-seed"));
        // Declared after mqtt and therefore destroyed before it, which keeps the callback in
        // module valid for as long as the responder exists.
        UdpResponder responder(module, net);
        QString error;
        if (!responder.start(&error))
            return fail(QStringLiteral("cannot bind UDP port 52685: ") + error);
        // Printed only once start() has succeeded, so a program that waits for this line can send
        // its first request at once. It goes to stderr because stdout is kept for the records of
        // writes and commands.
        std::fprintf(stderr, "ready: udp 52685 modules %d\n", net.modules);
        // This side runs in Qt's event loop, whose result becomes the exit status. The other two
        // return what their own run() gives.
        return app.exec();
    }

    // Serves both remaining sides. On a bus portName stays empty, as --serial cannot be set as
    // well, and the other values become the defaults of the bus modules.
    RtuSlaveConfig line;
    line.portName = parser.value(serialOpt);
    line.unit = parser.value(unitOpt).toInt(&ok);
    // Address 0 is the Modbus broadcast, and the addresses above 247 are reserved, so neither can
    // belong to a module.
    if (!ok || line.unit < 1 || line.unit > 247)
        return fail(QStringLiteral("--unit needs an address from 1 to 247"));
    line.baud = parser.value(baudOpt).toInt(&ok);
    // A serial port may be given any positive rate here. The bus narrows this to the standard
    // rates further down.
    if (!ok || line.baud <= 0)
        return fail(QStringLiteral("bad --baud"));
    if (!parseParity(parser.value(parityOpt), &line.parity))
        return fail(QStringLiteral("--parity is none, even or odd"));
    // The module's UART block holds parity as a number: 1 for odd, 2 for even, 0 for none. onBus
    // in busmodule.cpp uses the same mapping to replace this value with each bus module's own, so
    // the two have to stay alike.
    module.uartParity = line.parity == 'O' ? 1 : line.parity == 'E' ? 2 : 0;
    line.stopBits = parser.value(stopOpt).toInt(&ok);
    if (!ok || (line.stopBits != 1 && line.stopBits != 2))
        return fail(QStringLiteral("--stop-bits is 1 or 2"));
    line.lineRate = parser.isSet(lineRateOpt);
    if (parser.isSet(busOpt)) {
        // What a --bus-module leaves out is taken from here. With --baud 19200,
        // "addr=17,parity=even" gives a module at address 17 with 19200 8E1. The 8 data bits and
        // the RTU start are the struct's own defaults; no common option changes them.
        BusModuleConfig busDefaults;
        busDefaults.address = line.unit;
        busDefaults.format.baud = line.baud;
        busDefaults.format.parity = line.parity;
        busDefaults.format.stopBits = line.stopBits;
        // Tested even if every --bus-module brings its own rate, because parseBusModule checks
        // only the rates written in its fields and would let this default through unchecked.
        if (!BusLine::isStandardBaud(line.baud))
            return fail(QStringLiteral("--baud on the bus is a standard rate (50 to 921600)"));
        QStringList specs = parser.values(busModuleOpt);
        // A bus without --bus-module gets its single module through the same parser as the others,
        // so there is no separate path to keep in step.
        if (specs.isEmpty())
            specs.append(QStringLiteral("addr=%1").arg(line.unit));
        // Held by pointer, so that the modules stay where they are when the vector grows. The
        // vector owns them until it is moved into the bus.
        std::vector<std::unique_ptr<BusModule>> busModules;
        QSet<int> addresses;
        for (int i = 0; i < specs.size(); ++i) {
            // The numbering has to come before the parsing, so that a uid or mac in the fields
            // replaces the counted one. The index is the place in the list: the third module
            // counts from index 2 even if the first two gave their own ids.
            SimModuleConfig one = SimModule::numbered(module, i);
            BusModuleConfig place = busDefaults;
            QString error;
            if (!parseBusModule(specs.at(i), &one, &place, &error))
                return fail(error);
            // Two modules at one address would both take the same request. The test has to follow
            // the parsing, which is what settles the address, and it compares addresses only:
            // different line settings do not make a duplicate acceptable.
            if (addresses.contains(place.address))
                return fail(QStringLiteral("two modules at address %1 on the bus").arg(place.address));
            addresses.insert(place.address);
            busModules.push_back(std::make_unique<BusModule>(one, place));
        }
        RtuBusConfig bus;
        bus.linkPath = parser.value(busOpt);
        bus.lineRate = line.lineRate;
        bus.noise = parser.isSet(busNoiseOpt);
        // Without the option the rate keeps the default of RtuBusConfig. A given rate has to be at
        // least 1, so noise is turned off by leaving the option out, not by 0.
        if (parser.isSet(busNoiseRateOpt)) {
            bool rateOk = false;
            // The figure in the help follows from 11 bits a character: 9600 / 11 is about 872
            // characters a second, and a tenth of that is 87.
            bus.noiseBytesPerSecond = parser.value(busNoiseRateOpt).toInt(&rateOk);
            if (!rateOk || bus.noiseBytesPerSecond < 1 || bus.noiseBytesPerSecond > 100000)
                return fail(QStringLiteral("--bus-noise-rate needs a number of bytes a second, 1-100000"));
        }
        bus.quiet = parser.isSet(quietOpt);
        // Takes over the modules; busModules must not be used after this line. The bus is
        // destroyed before mqtt, which the callbacks of its modules refer to.
        RtuBus rtuBus(bus, std::move(busModules));
        return rtuBus.run();
    }
    // Only the serial side fills in these three, since on a bus onBus sets them for each module.
    // They have to be in place before sim is built from the configuration. The casts lose nothing
    // from the unit and the stop bits, whose ranges were checked above.
    module.uartAddr = quint16(line.unit);
    module.uartBaud = quint32(line.baud);
    module.uartStopBits = quint16(line.stopBits);

    // The slave is given a pointer to sim, so sim is declared first and destroyed last.
    SimModule sim(module);
    RtuSlave slave(&sim, line);
    return slave.run();
}
