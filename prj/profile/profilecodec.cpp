// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/profilecodec.h"

#include "comm/lib/modbus/linesettings.h"
#include "comm/lib/modbus/virmodbusport.h"
#include "prj/device/deviceblocks.h"
#include "prj/modbus/addrtext.h"
#include "prj/modbus/mbconvert.h"
#include "prj/profile/jsonkeyscan.h"
#include "prj/profile/profilediff.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVector>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Turns the JSON of a profile file into a Profile and back, telling what it refuses by the field's
// path in a list of errors. Text passes readObject() and checkFormat(), then readBlocks() gives
// each block present to a BlockReader and to its function in BLOCK_CODECS, which asks the reader
// field by field. Reading goes on after a bad field, so that one pass tells the faults of all
// blocks; the values count only when the reading function returned true. Writing goes through
// toJsonObject(), whose output follows the same rules for secrets and kept fields that the readers
// apply.
QString tr(const char *text)
{
    return QCoreApplication::translate("ProfileCodec", text);
}

QVector<double> moduleBauds()
{
    // As doubles, the type of a JSON number, so that BlockReader::number() can look a value up
    // without converting it.
    QVector<double> bauds;
    for (int baud : LineSettings::moduleBauds())
        bauds << baud;
    return bauds;
}

// The keys of the configuration blocks.
QStringList blockKeys()
{
    QStringList keys;
    for (const DeviceBlocks::Block &block : DeviceBlocks::all()) {
        if (block.writable)
            keys << QString::fromLatin1(block.profileKey);
    }
    return keys;
}

// The items the form's combo boxes and spin boxes offer.
const QVector<double> UART_BAUDS = moduleBauds();
// In the order an error message lists them.
const QVector<double> CAN_BAUDS = { 1000, 800, 500, 250, 125, 100, 50, 20, 10 };
constexpr double MIN_DEV_ADDR = 1;
constexpr double MAX_DEV_ADDR = 247;
constexpr double MIN_AUTO_SEND_MS = 50;
constexpr double MAX_AUTO_SEND_MS = 65535;
constexpr double MIN_PUB_INTERVAL = 0.1;
constexpr double MAX_PUB_INTERVAL = 9999999.0;

// Only writable blocks are in it; "device" is let through by PROFILE_KEYS instead.
const QStringList BLOCK_KEYS = blockKeys();
// What a profile holds beside its blocks.
const QStringList PROFILE_KEYS = { "format", "version", "device" };
const QStringList DEVICE_KEYS = { "uid", "model", "layoutVersion", "commIfMask", "mac" };
const QStringList UART_KEYS = {
    "protocol", "baud", "stopBits", "parity", "devAddr", "asciiAutoSend", "asciiAutoSendMs"
};
// curIp is listed although it is read only: a profile read from a module holds it, and would
// otherwise be refused for an unknown field.
const QStringList ETH_KEYS = { "dhcpEn", "protoA", "protoB", "ip", "mask", "gateway", "dns1", "dns2", "curIp" };
const QStringList CAN_KEYS = { "protocol", "devAddr", "baudKbps" };
const QStringList MQTT_KEYS = { "enable",   "pubMode",    "pubIntervalSec", "pubTopic",    "subTopic",
                                "type",     "serverAddr", "serverPort",     "userName",    "password",
                                "clientId", "productKey", "deviceName",     "deviceSecret" };

// A text from the file as an error repeats it: whole when short, else its start and its length, so that a
// key or a value of a megabyte does not fill the terminal.
QString cut(const QString &text)
{
    // A text of 40 characters is repeated whole; one of 41 becomes its first 40 and "... (41
    // characters)".
    constexpr int longest = 40;
    if (text.size() <= longest)
        return text;
    return text.left(longest) + QStringLiteral("... (%1 characters)").arg(text.size());
}

QString shown(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // Fifteen significant digits give back a decimal as it was typed, 0.1 as 0.1, without the
        // rounding tail of the binary number.
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::String:
        return QLatin1Char('"') + cut(value.toString()) + QLatin1Char('"');
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    // An undefined value, as for a key that is not there: checkFormat() then says that nothing is
    // not the format it wants.
    default:
        return QStringLiteral("nothing");
    }
}

// Where the parser stopped, as an editor shows it: the line and the column from 1, the column in characters
// of the line's UTF-8 text.
void lineAndColumn(const QByteArray &text, int offset, int *line, int *column)
{
    // Bounded, so that an offset outside the text still gives a position within it.
    const int at = qBound(0, offset, int(text.size()));
    const QByteArray before = text.left(at);
    *line = 1 + int(before.count('\n'));
    const int lineStart = int(before.lastIndexOf('\n')) + 1;
    *column = 1 + int(QString::fromUtf8(before.mid(lineStart)).size());
}

// The shortest decimal that reads back as the same single-precision value, so 0.1 stays 0.1 in the file.
double floatForJson(float value)
{
    // Without a precision, to_chars writes the fewest digits that read back as the same float,
    // with no regard to the locale. Widening 0.1f directly would give 0.10000000149.... No closing
    // zero is written, so the length comes from end.ptr.
    char digits[32];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return QByteArray(digits, int(end.ptr - digits)).toDouble();
}

// Reads the fields of one block, collecting an error for each field that is unknown or invalid, and for each
// one missing unless the block may be partial: then a missing field goes into *kept by its block's name.
class BlockReader
{
public:
    // kept: where a partial block's missing fields go (null for a whole block). asRead: the values are what a
    // module reported, taken as they stand; the form's ranges, choices and text rules are not applied, only the
    // fields' presence and types.
    BlockReader(const QJsonObject &object, const QString &prefix, const QString &block, const QStringList &keys,
                QStringList *errors, QStringList *kept, bool asRead = false)
        : obj(object)
        , name(prefix + block)
        , blockName(block)
        , errs(errors)
        , keptFields(kept)
        , asRead(asRead)
    {
        // Runs before any field is read, so a block's unknown fields are told ahead of its missing
        // and invalid ones.
        for (const QString &key : object.keys()) {
            if (!keys.contains(key))
                fail(key, tr("unknown field"));
        }
    }

    bool has(const QString &key) const
    {
        // True for a null as well; only an absent key gives false.
        return obj.contains(key);
    }

    // A whole number from min to max, or one of the choices when they are given.
    quint32 number(const QString &key, double min, double max, const QVector<double> &choices = {})
    {
        // Returns 0 after an error or for a missing field. That 0 may lie outside the field's
        // range and means nothing by itself.
        const QJsonValue value = obj.value(key);
        if (!present(key, value))
            return 0;
        const double d = value.toDouble();
        if (!value.isDouble() || std::floor(d) != d) {
            fail(key, tr("%1 is not a whole number").arg(shown(value)));
            return 0;
        }
        // A reported value skips choices and range but has to fit 32 bits, since converting a
        // double beyond them is undefined. A negative or larger one falls through to the checks
        // below.
        if (asRead && d >= 0 && d <= double(std::numeric_limits<quint32>::max()))
            return quint32(d);
        // With choices given, min and max play no part, which is why callers pass 0 and 0 for
        // them.
        if (!choices.isEmpty() && !choices.contains(d)) {
            QStringList items;
            for (double choice : choices)
                items << QString::number(choice, 'g', 15);
            fail(key, tr("%1 is not one of %2").arg(shown(value), items.join(QStringLiteral(", "))));
            return 0;
        }
        if (choices.isEmpty() && (d < min || d > max)) {
            fail(key, tr("%1 is outside %2..%3").arg(shown(value)).arg(min, 0, 'g', 15).arg(max, 0, 'g', 15));
            return 0;
        }
        return quint32(d);
    }

    bool boolean(const QString &key)
    {
        const QJsonValue value = obj.value(key);
        if (!present(key, value))
            return false;
        // No return is needed after the error: toBool() gives false for a value of another type.
        if (!value.isBool())
            fail(key, tr("%1 is not true or false").arg(shown(value)));
        return value.toBool();
    }

    quint32 ip(const QString &key)
    {
        const QJsonValue value = obj.value(key);
        if (!present(key, value))
            return 0;
        // Stays 0 when the text is refused, because ipFromText() sets its result only on success.
        quint32 ip = 0;
        if (!value.isString() || !ProfileCodec::ipFromText(value.toString(), &ip))
            fail(key, tr("%1 is not an IPv4 address").arg(value.isString() ? cut(value.toString()) : shown(value)));
        return ip;
    }

    // A text the module stores and gives back unchanged: printable ASCII, at most 120 characters. A secret's
    // value is never repeated in a message.
    QString text(const QString &key, bool secret = false)
    {
        const QJsonValue value = obj.value(key);
        if (!present(key, value))
            return {};
        if (!value.isString()) {
            // The message for a secret leaves the value out even here, where it is of the wrong
            // type: a password typed as a bare number would otherwise be repeated.
            fail(key, secret ? tr("is not a text") : tr("%1 is not a text").arg(shown(value)));
            return {};
        }
        const QString text = value.toString();
        if (asRead)
            return text;
        // One error for each fault. The text is returned all the same, since the errors already
        // make the block count as refused.
        for (const QString &fault : ProfileCodec::textFaults(text))
            fail(key, fault);
        return text;
    }

    // A text a module may publish to.
    QString publishTopic(const QString &key)
    {
        // text() has already told a missing field or a wrong type and then gives an empty topic,
        // in which no wildcard is found, so no second error follows.
        const QString topic = text(key);
        if (!asRead) {
            for (const QString &fault : ProfileCodec::publishTopicFaults(topic))
                fail(key, fault);
        }
        return topic;
    }

    // Null, or absent from a whole block: the module keeps its value. Absent from a partial block, the field is
    // kept like any other, so that another source can give it (the factory's empty text, say).
    QString secret(const QString &key, bool *keep)
    {
        // In a partial block absent and null differ: absent puts the field into kept with *keep
        // false, null sets *keep. The undefined value passed to present() makes it list the field.
        if (keptFields && !obj.contains(key)) {
            *keep = false;
            present(key, QJsonValue(QJsonValue::Undefined));
            return {};
        }
        *keep = !obj.contains(key) || obj.value(key).isNull();
        // A null must not reach text(), which would report it as not a text.
        return *keep ? QString() : text(key, true);
    }

    float interval(const QString &key)
    {
        const QJsonValue value = obj.value(key);
        if (!present(key, value))
            return 0;
        const double d = value.toDouble();
        // The chain tells only the first fault. The tolerance of 1e-6 allows for the rounding of d
        // * 10 in binary. For the last test, 0.1 becomes a float whose shortest decimal is 0.1
        // again and passes; 9000000.5 lies where floats are 1 apart, becomes 9000000 and is
        // refused with that as the nearest value.
        if (!value.isDouble())
            fail(key, tr("%1 is not a number").arg(shown(value)));
        else if (asRead)
            return float(d);
        else if (d < MIN_PUB_INTERVAL || d > MAX_PUB_INTERVAL)
            fail(key, tr("%1 is outside 0.1..9999999").arg(shown(value)));
        else if (std::fabs(d * 10 - std::round(d * 10)) > 1e-6)
            fail(key, tr("%1 has more than one decimal").arg(shown(value)));
        // The module keeps a single-precision number; one it would store otherwise is refused, so that
        // what is written, and compared after the read-back, is what the file says.
        else if (floatForJson(float(d)) != d)
            fail(key,
                 tr("%1 cannot be stored exactly; the nearest value the module stores is %2")
                     .arg(shown(value))
                     .arg(QString::number(floatForJson(float(d)), 'g', 9)));
        return float(d);
    }

private:
    bool present(const QString &key, const QJsonValue &value)
    {
        // A null counts as present, so apart from secrets it ends in an error about its type, also
        // in a partial block.
        if (!value.isUndefined())
            return true;
        // Listed without the prefix, in the form Profile::kept has ("eth.gateway"); the prefix
        // belongs in messages only.
        if (keptFields)
            keptFields->append(blockName + QLatin1Char('.') + key);
        else
            fail(key, tr("missing"));
        return false;
    }

    void fail(const QString &key, const QString &why)
    {
        // The key is cut as well, because an unknown one comes from the file and may have any
        // length.
        errs->append(name + QLatin1Char('.') + cut(key) + QStringLiteral(": ") + why);
    }

    const QJsonObject obj;
    const QString name;
    const QString blockName;
    QStringList *errs;
    QStringList *keptFields;
    const bool asRead;
};

// The block's object, or an error when the block is there but is not an object.
bool blockOf(const QJsonObject &root, const QString &prefix, const QString &name, QJsonObject *block,
             QStringList *errors)
{
    const QJsonValue value = root.value(name);
    // False has two meanings here: the block is absent, which is no fault, or it is not an object,
    // and only then is an error added.
    if (value.isUndefined())
        return false;
    if (!value.isObject()) {
        errors->append(prefix + name + QStringLiteral(": ") + tr("%1 is not an object").arg(shown(value)));
        return false;
    }
    *block = value.toObject();
    return true;
}

void readDevice(const QJsonObject &object, Profile *profile)
{
    // Read only and ignored when applying: taken as far as it is well formed, never an error.
    profile->hasDevice = true;
    profile->uid = object.value("uid").toString();
    // Cut to the size of the record's array, so that the copy below stays within it. A model that
    // fills the array leaves no room for a closing zero.
    const QByteArray model = object.value("model").toString().toLatin1().left(int(sizeof profile->device.model));
    std::copy(model.cbegin(), model.cend(), profile->device.model);
    profile->device.version = quint16(object.value("layoutVersion").toInt());
    // Through double, which holds each 32-bit number exactly; toInt() would give 0 for a mask with
    // the top bit set.
    profile->device.commIfMask = quint32(object.value("commIfMask").toDouble());
    // Without its colons the address reads as one hexadecimal number; a text that is none gives 0.
    const QString mac = object.value("mac").toString().remove(QLatin1Char(':'));
    profile->device.mac = mac.toULongLong(nullptr, 16);
    bool uidOk = false;
    const QByteArray uidBytes = VirModbusPort::mcuUidToBytes(profile->uid, &uidOk);
    // Four bytes make a word, the first one highest: 01 02 03 04 becomes 0x01020304. The cast to
    // uchar keeps a byte from 0x80 up from spreading its sign over the higher bits. A uid that
    // does not convert leaves the words alone.
    for (int w = 0; uidOk && w < 3; ++w)
        profile->device.mcuUidWords[w] = quint32(uchar(uidBytes[4 * w])) << 24
            | quint32(uchar(uidBytes[4 * w + 1])) << 16 | quint32(uchar(uidBytes[4 * w + 2])) << 8
            | uchar(uidBytes[4 * w + 3]);
}

void readUart(BlockReader &r, UART_CONF_V1 *uart)
{
    // The order of the calls is the order in which missing and invalid fields are told; this holds
    // for the other blocks too.
    uart->protocol = r.number("protocol", 0, 1);
    uart->baud = r.number("baud", 0, 0, UART_BAUDS);
    uart->stopBits = r.number("stopBits", 1, 2);
    uart->parity = r.number("parity", 0, 2);
    uart->devAddr = r.number("devAddr", MIN_DEV_ADDR, MAX_DEV_ADDR);
    uart->asciiAutoSend = r.number("asciiAutoSend", 0, 1);
    uart->asciiAutoSendMs = r.number("asciiAutoSendMs", MIN_AUTO_SEND_MS, MAX_AUTO_SEND_MS);
}

void readEth(BlockReader &r, ETH_CONF_V1 *eth)
{
    // Addresses are checked for their form only, and a whole block needs them even with dhcpEn
    // true.
    eth->dhcpEn = r.boolean("dhcpEn");
    eth->protoA = r.boolean("protoA");
    eth->protoB = r.boolean("protoB");
    eth->ip = r.ip("ip");
    eth->mask = r.ip("mask");
    eth->gateway = r.ip("gateway");
    eth->dns1 = r.ip("dns1");
    eth->dns2 = r.ip("dns2");
    // Read only: kept when well formed, never required.
    if (r.has("curIp"))
        eth->curIp = r.ip("curIp");
}

void readCan(BlockReader &r, CAN_CONF_V1 *can)
{
    // The module knows one CAN protocol, "QV-CAN V1".
    can->protocol = quint16(r.number("protocol", 1, 1));
    can->devAddr = quint16(r.number("devAddr", MIN_DEV_ADDR, MAX_DEV_ADDR));
    can->baudKbps = quint16(r.number("baudKbps", 0, 0, CAN_BAUDS));
}

void readMqtt(BlockReader &r, Profile *profile)
{
    // Takes the whole profile, unlike the readers above, because the two keep flags stand beside
    // the record and not in it.
    MQTT_CONF_V1 &mqtt = profile->mqtt;
    mqtt.enable = r.boolean("enable");
    mqtt.pubMode = int(r.number("pubMode", 0, 2));
    mqtt.pubIntervalSec = r.interval("pubIntervalSec");
    mqtt.pubTopic = r.publishTopic("pubTopic");
    // Plain text(), since a subscription may hold the wildcards that are refused in pubTopic.
    mqtt.subTopic = r.text("subTopic");
    mqtt.type = int(r.number("type", 0, 1));
    mqtt.serverAddr = r.text("serverAddr");
    mqtt.serverPort = quint16(r.number("serverPort", 1, 65535));
    mqtt.userName = r.text("userName");
    mqtt.password = r.secret("password", &profile->keepPassword);
    mqtt.clientId = r.text("clientId");
    mqtt.productKey = r.text("productKey");
    mqtt.deviceName = r.text("deviceName");
    mqtt.deviceSecret = r.secret("deviceSecret", &profile->keepDeviceSecret);
}

// The configuration blocks' readers, in the order their errors are told.
struct BlockCodec
{
    // Through this id readBlocks() finds the block's key in the file and its flag in Profile.
    DeviceBlocks::Id block;
    QStringList keys;
    // A plain function pointer: the lambdas below capture nothing and so convert to it, while
    // readMqtt has this signature already.
    void (*read)(BlockReader &r, Profile *profile);
};

// Copies the key lists, so it has to stand below them: globals of one file are initialised in the
// order of their definition, and above them it would copy lists not yet built.
const BlockCodec BLOCK_CODECS[] = {
    { DeviceBlocks::Uart, UART_KEYS, [](BlockReader &r, Profile *p) { readUart(r, &p->uart); } },
    { DeviceBlocks::Eth, ETH_KEYS, [](BlockReader &r, Profile *p) { readEth(r, &p->eth); } },
    { DeviceBlocks::Can, CAN_KEYS, [](BlockReader &r, Profile *p) { readCan(r, &p->can); } },
    { DeviceBlocks::Mqtt, MQTT_KEYS, readMqtt },
};

QJsonValue secretValue(const QString &value, bool keep, bool showSecrets)
{
    // The null is what BlockReader::secret() reads as keep, so a file written without its secrets
    // leaves the module's own in place when it is applied.
    if (keep || !showSecrets)
        return QJsonValue(QJsonValue::Null);
    return value;
}

} // namespace

namespace ProfileCodec {

QStringList textFaults(const QString &text)
{
    QStringList faults;
    if (text.size() > MAX_TEXT_LENGTH)
        faults << QCoreApplication::translate("ProfileCodec", "is longer than %1 characters").arg(MAX_TEXT_LENGTH);
    for (const QChar c : text) {
        // A blank (0x20) is allowed, a tab is not. The loop ends at the first bad character, so
        // this fault is told once however many there are.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            faults << QCoreApplication::translate("ProfileCodec", "may hold only printable ASCII characters");
            break;
        }
    }
    return faults;
}
QStringList publishTopicFaults(const QString &topic)
{
    // Only one wildcard is told: for "a/+/#" the message names "+".
    for (const QChar wildcard : { QLatin1Char('+'), QLatin1Char('#') }) {
        if (topic.contains(wildcard))
            return { QCoreApplication::translate("ProfileCodec", "holds the wildcard %1, which only a subscription may")
                         .arg(wildcard) };
    }
    return {};
}

bool ipFromText(const QString &text, quint32 *ip)
{
    // Strictly: other tools read a group with a leading zero as octal (inet_aton("192.168.001.060") is
    // 192.168.1.48), and a blank around the text is a copy's mistake, not part of an address.
    const QStringList groups = text.split(QLatin1Char('.'));
    // split() keeps empty groups, so "192.168.1.30." has five and is refused here, while "1..2.3"
    // has four and fails on the empty one.
    if (groups.size() != 4)
        return false;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        const QString &group = groups.at(i);
        // "0" passes, "00" and "01" do not. At most three digits keep number at 999 or less, so it
        // cannot overflow before the test against 255.
        if (group.isEmpty() || group.size() > 3 || (group.size() > 1 && group.at(0) == QLatin1Char('0')))
            return false;
        uint number = 0;
        for (const QChar c : group) {
            // Compared with the ASCII digits themselves, because QChar::isDigit() also accepts the
            // digits of other scripts.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            number = number * 10 + uint(c.unicode() - '0');
        }
        if (number > 255)
            return false;
        value |= quint32(number) << (8 * i);
    }
    *ip = value;
    return true;
}

QJsonObject toJsonObject(const Profile &profile, bool showSecrets)
{
    QJsonObject root;
    root.insert("format", FORMAT_NAME);
    root.insert("version", FORMAT_VERSION);
    if (profile.hasDevice) {
        // commIfMask is written as a double because an int would turn a mask with the top bit set
        // negative.
        const DEV_COMM_DATA_A000_V1 &d = profile.device;
        root.insert("device",
                    QJsonObject { { "uid", profile.uid },
                                  { "model", MbConvert::modelText(d) },
                                  { "layoutVersion", int(d.version) },
                                  { "commIfMask", double(d.commIfMask) },
                                  { "mac", AddrText::macToText(d.mac) } });
    }
    if (profile.hasUart) {
        const UART_CONF_V1 &u = profile.uart;
        root.insert("uart",
                    QJsonObject { { "protocol", int(u.protocol) },
                                  { "baud", double(u.baud) },
                                  { "stopBits", int(u.stopBits) },
                                  { "parity", int(u.parity) },
                                  { "devAddr", int(u.devAddr) },
                                  { "asciiAutoSend", int(u.asciiAutoSend) },
                                  { "asciiAutoSendMs", double(u.asciiAutoSendMs) } });
    }
    if (profile.hasEth) {
        const ETH_CONF_V1 &e = profile.eth;
        // The casts make JSON booleans, the only type BlockReader::boolean() accepts; a 1 would be
        // refused when the file is read.
        QJsonObject eth { { "dhcpEn", bool(e.dhcpEn) },         { "protoA", bool(e.protoA) },
                          { "protoB", bool(e.protoB) },         { "ip", AddrText::ipText(e.ip) },
                          { "mask", AddrText::ipText(e.mask) }, { "gateway", AddrText::ipText(e.gateway) },
                          { "dns1", AddrText::ipText(e.dns1) }, { "dns2", AddrText::ipText(e.dns2) } };
        // The address in use is the module's to tell: only a profile read from a module has it.
        if (profile.hasDevice)
            eth.insert("curIp", AddrText::ipText(e.curIp));
        root.insert("eth", eth);
    }
    if (profile.hasCan) {
        const CAN_CONF_V1 &c = profile.can;
        root.insert("can",
                    QJsonObject { { "protocol", int(c.protocol) },
                                  { "devAddr", int(c.devAddr) },
                                  { "baudKbps", int(c.baudKbps) } });
    }
    if (profile.hasMqtt) {
        // pubIntervalSec goes through floatForJson(), so that the exactness test in interval()
        // accepts the number when the file is read again.
        const MQTT_CONF_V1 &m = profile.mqtt;
        root.insert(
            "mqtt",
            QJsonObject { { "enable", m.enable },
                          { "pubMode", m.pubMode },
                          { "pubIntervalSec", floatForJson(m.pubIntervalSec) },
                          { "pubTopic", m.pubTopic },
                          { "subTopic", m.subTopic },
                          { "type", m.type },
                          { "serverAddr", m.serverAddr },
                          { "serverPort", int(m.serverPort) },
                          { "userName", m.userName },
                          { "password", secretValue(m.password, profile.keepPassword, showSecrets) },
                          { "clientId", m.clientId },
                          { "productKey", m.productKey },
                          { "deviceName", m.deviceName },
                          { "deviceSecret", secretValue(m.deviceSecret, profile.keepDeviceSecret, showSecrets) } });
    }
    // A kept field's value in the record is not the module's, so it is taken out again.
    // "eth.gateway" splits into the block "eth" and the field "gateway". toObject() gives a copy,
    // hence the insert. A block left without fields stays as an empty object and so still counts
    // as present.
    for (const QString &path : profile.kept) {
        const QString block = path.section(QLatin1Char('.'), 0, 0);
        QJsonObject fields = root.value(block).toObject();
        fields.remove(path.section(QLatin1Char('.'), 1));
        root.insert(block, fields);
    }
    return root;
}

QJsonObject blocksObject(const Profile &profile, bool showSecrets)
{
    // Without these three keys the object has the form blocksFromJson() reads, where a key that is
    // neither a block nor one of otherKeys is an error.
    QJsonObject blocks = toJsonObject(profile, showSecrets);
    for (const char *key : { "format", "version", "device" })
        blocks.remove(QLatin1String(key));
    return blocks;
}

QByteArray toJson(const Profile &profile, bool showSecrets)
{
    return QJsonDocument(toJsonObject(profile, showSecrets)).toJson(QJsonDocument::Indented);
}

bool holdsSecret(const Profile &profile, bool showSecrets)
{
    // Goes by the same conditions as secretValue(), so it has to be asked with the showSecrets the
    // profile is written with. An empty secret does not count.
    return showSecrets && profile.hasMqtt
        && ((!profile.keepPassword && !profile.mqtt.password.isEmpty())
            || (!profile.keepDeviceSecret && !profile.mqtt.deviceSecret.isEmpty()));
}

bool readObject(const QByteArray &text, QJsonObject *root, QStringList *errors)
{
    // Before the parser, which would keep the last of two values silently; Qt 5.15's also leaks an object it
    // replaces so, so text refused here never reaches it.
    const QStringList repeated = JsonKeyScan::duplicateKeys(text);
    if (!repeated.isEmpty()) {
        // All repeats are told at once, each by its path cut to a bearable length.
        for (const QString &path : repeated)
            errors->append(cut(path) + QStringLiteral(": ") + tr("given more than once"));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        int line = 0;
        int column = 0;
        lineAndColumn(text, parseError.offset, &line, &column);
        errors->append(tr("not JSON: %1 at line %2, column %3").arg(parseError.errorString()).arg(line).arg(column));
        return false;
    }
    // An array at the top is good JSON too, but holds no keys to read. *root is set only after
    // this test.
    if (!doc.isObject()) {
        errors->append(tr("not a JSON object"));
        return false;
    }
    *root = doc.object();
    return true;
}

bool checkFormat(const QJsonObject &root, const QStringList &formats, int version, QStringList *errors)
{
    if (!formats.contains(root.value("format").toString())) {
        errors->append(QStringLiteral("format: ")
                       + tr("%1 is not \"%2\"").arg(shown(root.value("format")), formats.join("\" or \"")));
        return false;
    }
    // Compares type and value: a version given as text is refused like an absent one.
    if (root.value("version") != QJsonValue(version)) {
        errors->append(
            QStringLiteral("version: ")
            + tr("%1 is not supported (this program reads version %2)").arg(shown(root.value("version"))).arg(version));
        return false;
    }
    return true;
}

namespace {

    // blocksFromJson and fromJsonObject; asRead: the values taken as recordsFromJson takes them.
    bool readBlocks(const QJsonObject &object, const QString &prefix, const QStringList &otherKeys, bool asRead,
                    Blocks blocks, Profile *profile, QStringList *errors)
    {
        QStringList *kept = blocks == Blocks::Partial ? &profile->kept : nullptr;
        // The caller's list may hold errors from before, so success means that it has not grown,
        // not that it is empty.
        const int errorsBefore = errors->size();
        for (const QString &key : object.keys()) {
            if (!BLOCK_KEYS.contains(key) && !otherKeys.contains(key))
                errors->append(prefix + cut(key) + QStringLiteral(": ") + tr("unknown field"));
        }
        for (const BlockCodec &codec : BLOCK_CODECS) {
            const DeviceBlocks::Block &block = DeviceBlocks::of(codec.block);
            const QString key = QString::fromLatin1(block.profileKey);
            QJsonObject fields;
            if (!blockOf(object, prefix, key, &fields, errors))
                continue;
            // Made anew for each block, as it carries the block's name and key list. After a block
            // with errors the loop goes on to the next.
            BlockReader r(fields, prefix, key, codec.keys, errors, kept, asRead);
            codec.read(r, profile);
            // Set even when fields of the block were refused; only the return value tells whether
            // the block can be used.
            profile->*block.inProfile = true;
        }
        return errors->size() == errorsBefore;
    }

    bool readProfile(const QJsonObject &root, bool asRead, Blocks blocks, Profile *profile, QStringList *errors)
    {
        if (!checkFormat(root, { FORMAT_NAME }, FORMAT_VERSION, errors))
            return false;
        // Filled apart from *profile, which so keeps its former content when the format or a block
        // is refused.
        Profile read;
        QJsonObject block;
        if (blockOf(root, QString(), "device", &block, errors))
            readDevice(block, &read);
        if (!readBlocks(root, QString(), PROFILE_KEYS, asRead, blocks, &read, errors))
            return false;
        *profile = read;
        return true;
    }

} // namespace

bool blocksFromJson(const QJsonObject &object, const QString &prefix, const QStringList &otherKeys, Profile *profile,
                    QStringList *errors, Blocks blocks)
{
    // Fills the caller's profile directly: blocks absent from the object keep what it held, and
    // after false it may be partly changed.
    return readBlocks(object, prefix, otherKeys, false, blocks, profile, errors);
}

bool fromJsonObject(const QJsonObject &root, Profile *profile, QStringList *errors, Blocks blocks)
{
    return readProfile(root, false, blocks, profile, errors);
}

bool fromJson(const QByteArray &text, Profile *profile, QStringList *errors)
{
    QJsonObject root;
    // The second step runs only when the first gave an object, so errors of the text and of the
    // fields never mix.
    return readObject(text, &root, errors) && fromJsonObject(root, profile, errors);
}

bool recordsFromJson(const QByteArray &text, Profile *profile, QStringList *errors)
{
    QJsonObject root;
    // Values outside the form's ranges are accepted here, but a whole block is still required: a
    // missing field is an error, except for a secret or curIp.
    return readObject(text, &root, errors) && readProfile(root, true, Blocks::Whole, profile, errors);
}

Profile factoryDefaults()
{
    // Has neither an MQTT nor a device block; an absent block is not written or compared, so these
    // defaults leave a module's MQTT settings alone.
    Profile p;
    p.hasUart = true;
    p.uart.protocol = 1;
    p.uart.baud = 9600;
    p.uart.stopBits = 1;
    p.uart.parity = 0;
    p.uart.devAddr = 1;
    p.uart.asciiAutoSend = 0;
    p.uart.asciiAutoSendMs = 500;

    p.hasEth = true;
    // The form's only network protocol, "MODBUS-TCP", enables both.
    p.eth.protoA = 1;
    p.eth.protoB = 1;
    // The results are not looked at: the texts are constants in the strict form ipFromText()
    // takes.
    ipFromText(QStringLiteral("192.168.1.30"), &p.eth.ip);
    ipFromText(QStringLiteral("255.255.255.0"), &p.eth.mask);
    ipFromText(QStringLiteral("192.168.1.1"), &p.eth.gateway);
    ipFromText(QStringLiteral("192.168.1.1"), &p.eth.dns1);
    ipFromText(QStringLiteral("114.114.114.114"), &p.eth.dns2);

    p.hasCan = true;
    p.can.protocol = 1;
    p.can.devAddr = 1;
    p.can.baudKbps = 500;
    return p;
}

QStringList differences(const Profile &wanted, const Profile &readBack)
{
    QStringList diffs;
    // wanted goes first, so a change's after is what was written and its before what was read
    // back. For a secret only the path is told, not either value.
    for (const FieldChange &change : ProfileDiff::compare(wanted, readBack)) {
        const QString path = change.block + QLatin1Char('.') + change.field + QStringLiteral(": ");
        diffs.append(path
                     + (change.secret ? tr("read back otherwise")
                                      : tr("wrote %1, read %2")
                                            .arg(ProfileDiff::shown(change, change.after, false),
                                                 ProfileDiff::shown(change, change.before, false))));
    }
    return diffs;
}

QString shownValue(const QJsonValue &value)
{
    // Repeats up to 40 characters of a text, so a secret must not be passed to it.
    return shown(value);
}

QStringList fieldNames(const QString &block)
{
    // Searches the blocks that have a codec, so "device" gives an empty list like an unknown name.
    // The names for "eth" include the read-only curIp.
    for (const BlockCodec &codec : BLOCK_CODECS) {
        if (block == QLatin1String(DeviceBlocks::of(codec.block).profileKey))
            return codec.keys;
    }
    return {};
}

} // namespace ProfileCodec
