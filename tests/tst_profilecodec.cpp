// SPDX-License-Identifier: Apache-2.0
#include "prj/fleet/iprange.h"
#include "prj/fleet/resultsfile.h"
#include "prj/modbus/addrtext.h"
#include "prj/profile/jsonkeyscan.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilediff.h"
#include "prj/profile/profilefile.h"
#include "prj/profile/sitefile.h"

#include <QJsonDocument>
#include <QtTest>

// Checks the profile and site readers and writers, the field comparison, the address rules and the
// CSV output against exact expected texts, without a module attached. Profile is registered with
// Qt's type system so that test tables can carry whole records. The helpers start from the factory
// defaults, change a chosen part and turn it into JSON text, so that a failing row points at the
// part it changed. The tests pass these texts or records to the parsers and comparers and check
// the resulting records, paths and messages word for word, so rewording a message means changing
// its row here too. The test methods share no state.
Q_DECLARE_METATYPE(Profile)

namespace {

// Builds a record with the device and MQTT blocks filled in on top of the factory values. The
// credentials of both server types are set whatever mqttType is, so tests can tell whether the
// type decides which of them count.
Profile fullProfile(int mqttType)
{
    Profile p = ProfileCodec::factoryDefaults();
    p.hasDevice = true;
    p.uid = QStringLiteral("3a0c1b2d4e5f60718293a4b5");
    // qstrncpy cuts a text that is too long and still ends it with a zero byte, so the fixed-size
    // field stays a valid C string.
    qstrncpy(p.device.model, "QV-IOM-100", sizeof p.device.model);
    p.device.version = 1;
    p.device.commIfMask = 0x91;
    p.device.mac = 0x0012345678abULL;
    // The three words hold the same 24 hexadecimal digits as uid above, eight to a word and in the
    // same order. Change one and the other has to follow.
    p.device.mcuUidWords[0] = 0x3a0c1b2d;
    p.device.mcuUidWords[1] = 0x4e5f6071;
    p.device.mcuUidWords[2] = 0x8293a4b5;
    // Read from the lowest byte up: C0 A8 01 1E is 192.168.1.30.
    p.eth.curIp = 0x1E01A8C0;
    p.uart.stopBits = 2;
    p.uart.parity = 2;
    p.uart.asciiAutoSendMs = 65535;
    p.hasMqtt = true;
    p.mqtt.enable = true;
    p.mqtt.pubMode = 1;
    // A float cannot hold 0.1 exactly. That makes it a good probe for the JSON number: the text
    // has to show 0.1 and not the longer decimal form of the stored float.
    p.mqtt.pubIntervalSec = 0.1f;
    p.mqtt.type = mqttType;
    p.mqtt.serverAddr = QStringLiteral("broker.example.com");
    p.mqtt.serverPort = 8883;
    p.mqtt.userName = QStringLiteral("plant");
    p.mqtt.password = QStringLiteral("s3cret!");
    p.mqtt.clientId = QStringLiteral("line-4");
    p.mqtt.productKey = QStringLiteral("a1B2c3");
    p.mqtt.deviceName = QStringLiteral("press7");
    p.mqtt.deviceSecret = QStringLiteral("k3y");
    return p;
}

// A valid profile with one field of one block replaced (or removed, for an undefined value).
QByteArray withField(const QString &block, const QString &key, const QJsonValue &value)
{
    // Secrets are written out here. Left as null they would mean "keep the module's", and a row
    // that replaces a secret would start from a different kind of file.
    QJsonObject root = ProfileCodec::toJsonObject(fullProfile(0), true);
    // QJsonObject hands out copies, so the changed block has to be put back into root below. A
    // block name that root lacks gives an empty object and so adds a new block.
    QJsonObject fields = root.value(block).toObject();
    if (value.isUndefined())
        fields.remove(key);
    else
        fields.insert(key, value);
    root.insert(block, fields);
    return QJsonDocument(root).toJson();
}

// The three ids differ in their last digit alone, and they hold letters, so that the upper-case
// spelling of an id is a different string.
const char *const UID_A = "3a0c1b2d4e5f60718293a4b5";
const char *const UID_B = "3a0c1b2d4e5f60718293a4b6";
const char *const UID_C = "3a0c1b2d4e5f60718293a4b7";

// A site file: the factory values as defaults (less the blocks in dropDefaults, with the fields of
// defaultFields over them) and the given module entries.
QByteArray siteText(const QJsonObject &modules, const QStringList &dropDefaults = {},
                    const QJsonObject &defaultFields = {})
{
    // The factory values carry no MQTT block, so a site built from them has none unless a test
    // adds it.
    QJsonObject defaults = ProfileCodec::toJsonObject(ProfileCodec::factoryDefaults(), false);
    // These two keys describe the file, not a block. In a site file they stand at the top level,
    // beside defaults and modules.
    defaults.remove("format");
    defaults.remove("version");
    for (const QString &block : dropDefaults)
        defaults.remove(block);
    // Merges field by field, not block by block: { "uart": { "baud": 9601 } } changes the rate and
    // leaves the other uart fields at their factory values. Blocks are dropped before this step,
    // so a field given for a dropped block brings back a block with that field alone.
    for (auto it = defaultFields.begin(); it != defaultFields.end(); ++it) {
        QJsonObject block = defaults.value(it.key()).toObject();
        const QJsonObject fields = it.value().toObject();
        for (auto f = fields.begin(); f != fields.end(); ++f)
            block.insert(f.key(), f.value());
        defaults.insert(it.key(), block);
    }
    return QJsonDocument(
               QJsonObject {
                   { "format", "confdev-site" }, { "version", 1 }, { "defaults", defaults }, { "modules", modules } })
        .toJson();
}

// An entry with part of the eth block. The mask, gateway and name servers are left out on purpose,
// since they have to come from the site's defaults.
QJsonObject ethEntry(const QString &ip, bool dhcp = false)
{
    return QJsonObject { { "eth", QJsonObject { { "ip", ip }, { "dhcpEn", dhcp } } } };
}

} // namespace

// The profile file: records to JSON and back, validation with the form's rules, the comparison of a
// read-back, and the address ranges of a fleet write.
class TestProfileCodec : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data is called before its
    // namesake and fills the table, and the namesake then runs once for each row. The column names
    // there must match the QFETCH names.
    void roundTrip_data();
    void roundTrip();
    void secretsAreNullUnlessShown();
    void validationErrors_data();
    void validationErrors();
    void duplicateKeys_data();
    void duplicateKeys();
    void differencesNameFields();
    void diffOfFields_data();
    void diffOfFields();
    void diffJsonMasksSecrets();
    void siteEntriesOverrideDefaults();
    void siteErrorsNamePaths_data();
    void siteErrorsNamePaths();
    void addressesReadStrictly_data();
    void addressesReadStrictly();
    void ipRange_data();
    void ipRange();
    void resultsCsvFields_data();
    void resultsCsvFields();
};

void TestProfileCodec::roundTrip_data()
{
    QTest::addColumn<Profile>("profile");
    QTest::newRow("factory defaults") << ProfileCodec::factoryDefaults();
    QTest::newRow("read from a module, general broker") << fullProfile(0);
    QTest::newRow("read from a module, Alibaba Cloud") << fullProfile(1);
    // A profile need not hold all blocks. This row shows that the has flags survive the trip and
    // that a missing block is not reported as an error.
    Profile uartOnly;
    uartOnly.hasUart = true;
    uartOnly.uart = ProfileCodec::factoryDefaults().uart;
    QTest::newRow("one block") << uartOnly;
}

void TestProfileCodec::roundTrip()
{
    QFETCH(Profile, profile);
    const QByteArray text = ProfileCodec::toJson(profile, true);
    Profile read;
    QStringList errors;
    QVERIFY2(ProfileCodec::fromJson(text, &read, &errors), qPrintable(errors.join('\n')));
    // Writing the parsed record again must give the same bytes. That covers each field the writer
    // puts out, including ones the checks below do not name. A field the writer itself leaves out
    // would not show here, hence the separate checks on the records.
    QCOMPARE(ProfileCodec::toJson(read, true), text);
    QCOMPARE(read.hasUart, profile.hasUart);
    QCOMPARE(read.hasEth, profile.hasEth);
    QCOMPARE(read.hasCan, profile.hasCan);
    QCOMPARE(read.hasMqtt, profile.hasMqtt);
    QVERIFY(ProfileCodec::differences(profile, read).isEmpty());
    if (profile.hasDevice)
        QCOMPARE(read.device.mcuUidWords[2], profile.device.mcuUidWords[2]);
    // QCOMPARE on floats allows a tiny relative difference, so this checks the value and not its
    // exact bits.
    if (profile.hasMqtt)
        QCOMPARE(read.mqtt.pubIntervalSec, 0.1f);
}

// Follows a secret both ways: hidden on writing it becomes null, and null on reading becomes a
// keep flag. A file without secrets can therefore be written back to a module without wiping its
// password.
void TestProfileCodec::secretsAreNullUnlessShown()
{
    const Profile p = fullProfile(1);
    const QJsonObject mqtt = ProfileCodec::toJsonObject(p, false).value("mqtt").toObject();
    // A missing key would give an undefined value, for which isNull() is false. So this also
    // proves that the key is present and explicitly null.
    QVERIFY(mqtt.value("password").isNull());
    QVERIFY(mqtt.value("deviceSecret").isNull());
    // Searches the whole text, so a password that turned up under some other key would be caught
    // as well.
    QVERIFY(!ProfileCodec::toJson(p, false).contains("s3cret"));
    QVERIFY(!ProfileCodec::holdsSecret(p, false));
    QVERIFY(ProfileCodec::holdsSecret(p, true));

    Profile read;
    QStringList errors;
    QVERIFY(ProfileCodec::fromJson(ProfileCodec::toJson(p, false), &read, &errors));
    // The keep flags are what tells "leave the module's secret alone" from an empty secret, as
    // both leave no text in the field.
    QVERIFY(read.keepPassword);
    QVERIFY(read.keepDeviceSecret);
    QCOMPARE(read.mqtt.userName, p.mqtt.userName);
}

// Each row holds one fault and the full message expected for it, in the form block.field: value
// and rule. The limits are tested with the nearest value outside, such as 0 and 248 for an address
// range of 1..247.
void TestProfileCodec::validationErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    // One character more than the 120 a topic may have.
    const QString long121(121, QLatin1Char('t'));
    QTest::newRow("address out of range")
        << withField("eth", "ip", "300.1.1.1") << "eth.ip: 300.1.1.1 is not an IPv4 address";
    QTest::newRow("three groups") << withField("eth", "mask", "255.255.0")
                                  << "eth.mask: 255.255.0 is not an IPv4 address";
    // The type is wrong here, not the digits: a JSON number where a text belongs gets the same
    // message as a malformed address.
    QTest::newRow("address as number") << withField("eth", "gateway", 1) << "eth.gateway: 1 is not an IPv4 address";
    QTest::newRow("address with leading zeros")
        << withField("eth", "dns1", "192.168.001.030") << "eth.dns1: 192.168.001.030 is not an IPv4 address";
    QTest::newRow("baud not offered") << withField("uart", "baud", 9601)
                                      << "uart.baud: 9601 is not one of 2400, 4800, 9600, 19200, 38400, 57600, 115200";
    QTest::newRow("three stop bits") << withField("uart", "stopBits", 3) << "uart.stopBits: 3 is outside 1..2";
    QTest::newRow("parity 3") << withField("uart", "parity", 3) << "uart.parity: 3 is outside 0..2";
    QTest::newRow("address 0") << withField("uart", "devAddr", 0) << "uart.devAddr: 0 is outside 1..247";
    QTest::newRow("address 248") << withField("can", "devAddr", 248) << "can.devAddr: 248 is outside 1..247";
    QTest::newRow("auto-send 49 ms") << withField("uart", "asciiAutoSendMs", 49)
                                     << "uart.asciiAutoSendMs: 49 is outside 50..65535";
    QTest::newRow("auto-send 65536 ms") << withField("uart", "asciiAutoSendMs", 65536)
                                        << "uart.asciiAutoSendMs: 65536 is outside 50..65535";
    // JSON has one kind of number, so fractions have to be refused explicitly. Converting 9600.5
    // straight to an integer would quietly give the valid rate 9600.
    QTest::newRow("half a baud") << withField("uart", "baud", 9600.5) << "uart.baud: 9600.5 is not a whole number";
    QTest::newRow("can rate not offered")
        << withField("can", "baudKbps", 400)
        << "can.baudKbps: 400 is not one of 1000, 800, 500, 250, 125, 100, 50, 20, 10";
    QTest::newRow("can protocol 2") << withField("can", "protocol", 2) << "can.protocol: 2 is outside 1..1";
    QTest::newRow("dhcp as text") << withField("eth", "dhcpEn", "yes") << "eth.dhcpEn: \"yes\" is not true or false";
    QTest::newRow("interval 0") << withField("mqtt", "pubIntervalSec", 0)
                                << "mqtt.pubIntervalSec: 0 is outside 0.1..9999999";
    // The value lies within the range and is refused for its second decimal, so the range check
    // alone would let it through.
    QTest::newRow("two decimals") << withField("mqtt", "pubIntervalSec", 0.15)
                                  << "mqtt.pubIntervalSec: 0.15 has more than one decimal";
    // Between 8388608 and 16777216 neighbouring floats are 1 apart. 9999998.7 therefore lands on
    // 9999999, and a read-back would differ from what was written, so the value is refused
    // beforehand.
    QTest::newRow("interval the module stores otherwise")
        << withField("mqtt", "pubIntervalSec", 9999998.7)
        << "mqtt.pubIntervalSec: 9999998.7 cannot be stored exactly; the nearest value the module stores is 9999999";
    QTest::newRow("publish mode 3") << withField("mqtt", "pubMode", 3) << "mqtt.pubMode: 3 is outside 0..2";
    QTest::newRow("server type 2") << withField("mqtt", "type", 2) << "mqtt.type: 2 is outside 0..1";
    QTest::newRow("port 0") << withField("mqtt", "serverPort", 0) << "mqtt.serverPort: 0 is outside 1..65535";
    QTest::newRow("topic of 121") << withField("mqtt", "pubTopic", long121)
                                  << "mqtt.pubTopic: is longer than 120 characters";
    QTest::newRow("publish topic with a wildcard")
        << withField("mqtt", "pubTopic", "plant/#/io")
        << "mqtt.pubTopic: holds the wildcard #, which only a subscription may";
    QTest::newRow("not ASCII") << withField("mqtt", "userName", QStringLiteral("Jos\u00e9"))
                               << "mqtt.userName: may hold only printable ASCII characters";
    // The message gives the rule without the value. The test below searches the errors for this
    // very text, so a password cannot reach a log through its own error message.
    QTest::newRow("secret not repeated") << withField("mqtt", "password", QStringLiteral("p\u00e4ss"))
                                         << "mqtt.password: may hold only printable ASCII characters";
    // The undefined value makes withField remove the key. A field missing from a block that is
    // present is an error, while a whole block may be absent.
    QTest::newRow("field missing") << withField("can", "devAddr", QJsonValue::Undefined) << "can.devAddr: missing";
    QTest::newRow("field unknown") << withField("uart", "bogus", 1) << "uart.bogus: unknown field";
    // 900 * 1024 is 921600 characters. The message shows the first 40 and the length, so a hostile
    // or damaged file cannot blow up the output.
    QTest::newRow("unknown key of 900 KB, cut")
        << withField("uart", QString(900 * 1024, QLatin1Char('k')), 1)
        << "uart." + QString(40, QLatin1Char('k')) + "... (921600 characters): unknown field";
    // Written as raw text because a QJsonObject holds a key once and could not express the repeat.
    QTest::newRow("value given twice") << QByteArray(
        R"({"format":"confdev-profile","version":1,"uart":{"baud":9600,"baud":115200}})")
                                       << "uart.baud: given more than once";
    // Qt 5.15's parser leaks the first of two objects of one name; such text is refused before it.
    QTest::newRow("block given twice") << QByteArray(
        R"({"format":"confdev-profile","version":1,"can":{"devAddr":1},"can":{"devAddr":2}})")
                                       << "can: given more than once";
    QTest::newRow("block not an object") << QByteArray(R"({"format":"confdev-profile","version":1,"can":5})")
                                         << "can: 5 is not an object";
    QTest::newRow("wrong format") << QByteArray(R"({"format":"other","version":1})")
                                  << "format: \"other\" is not \"confdev-profile\"";
    QTest::newRow("later version") << QByteArray(R"({"format":"confdev-profile","version":2})")
                                   << "version: 2 is not supported (this program reads version 1)";
    // The text is 11 characters long, so column 12 is the place just past its end.
    QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "not JSON: unterminated object at line 1, column 12";
    // Where an editor shows the place: lines from 1, columns in characters (the name's ü is two bytes).
    QTest::newRow("not JSON, third line") << QByteArray("{\n  \"format\": \"confdev-profile\",\n  \"n\u00fc\": 1 2\n}")
                                          << "not JSON: unterminated object at line 3, column 12";
}

void TestProfileCodec::validationErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    Profile read;
    QStringList errors;
    QVERIFY(!ProfileCodec::fromJson(text, &read, &errors));
    // Comparing the whole list shows that one fault gives one message and sets off no others.
    QCOMPARE(errors, QStringList { error });
    QVERIFY(!errors.join(' ').contains(QStringLiteral("p\u00e4ss")));
}

// The scan works on the raw text and returns the paths of repeated keys, without judging whether
// the keys mean anything in a profile.
void TestProfileCodec::duplicateKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("value given twice") << QByteArray(R"({"a": 1, "a": 2})") << QStringList { "a" };
    QTest::newRow("in a block") << QByteArray(R"({"uart": {"baud": 9600, "baud": 115200}})")
                                << QStringList { "uart.baud" };
    QTest::newRow("block given twice") << QByteArray(R"({"mqtt": {"enable": true}, "mqtt": {}})")
                                       << QStringList { "mqtt" };
    QTest::newRow("escaped spelling") << QByteArray(R"({"baud": 1, "baud": 2})") << QStringList { "baud" };
    // Names are compared within one object. devAddr in uart and devAddr in can are two different
    // paths.
    QTest::newRow("one name in two blocks")
        << QByteArray(R"({"uart": {"devAddr": 1}, "can": {"devAddr": 1}})") << QStringList();
    // Array elements appear in the path by their index, counted from 0. The k of the first object
    // does not count against the second, where k is repeated: [1].k.
    QTest::newRow("in an array of objects") << QByteArray(R"([{"k": 1}, {"k": 1, "k": 2}])") << QStringList { "[1].k" };
    QTest::newRow("a key in a text is none") << QByteArray(R"({"a": ""a": 1", "b": {"a": 2}})") << QStringList();
    QTest::newRow("three times, named once") << QByteArray(R"({"a": 1, "a": 2, "a": 3})") << QStringList { "a" };
    // The text ends in mid-object, yet the repeat found before that point is still reported. The
    // scan does not need valid JSON.
    QTest::newRow("broken after the repeat") << QByteArray(R"({"a": 1, "a": 2, )") << QStringList { "a" };
    QTest::newRow("deeper than looked into")
        << QByteArray(70, '[') + R"({"a": 1, "a": 2})" + QByteArray(70, ']') << QStringList();
}

void TestProfileCodec::duplicateKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, paths);
    QCOMPARE(JsonKeyScan::duplicateKeys(text), paths);
}

void TestProfileCodec::differencesNameFields()
{
    const Profile wanted = fullProfile(0);
    // Starts as an exact copy, so each reported difference comes from one of the assignments
    // below.
    Profile read = wanted;
    quint32 other = 0;
    QVERIFY(ProfileCodec::ipFromText("192.168.1.31", &other));
    read.eth.ip = other;
    read.mqtt.password = QStringLiteral("other");
    read.mqtt.pubTopic = QStringLiteral("QW");
    // Only the credentials of the server type travel: those of the other type are not compared, nor is the
    // address in use.
    read.mqtt.deviceSecret = QStringLiteral("whatever");
    read.eth.curIp = 0;
    // The messages follow the order of the fields and not of the assignments: pubTopic comes
    // before password. The password line says that it differs and shows neither value.
    QCOMPARE(ProfileCodec::differences(wanted, read),
             QStringList({ "eth.ip: wrote 192.168.1.30, read 192.168.1.31", "mqtt.pubTopic: wrote \"QV\", read \"QW\"",
                           "mqtt.password: read back otherwise" }));
}

void TestProfileCodec::diffOfFields_data()
{
    QTest::addColumn<Profile>("wanted");
    QTest::addColumn<Profile>("current");
    QTest::addColumn<QStringList>("changes");
    const Profile general = fullProfile(0);
    QTest::newRow("same") << general << general << QStringList();
    Profile p = general;
    QVERIFY(ProfileCodec::ipFromText("192.168.1.31", &p.eth.ip));
    p.eth.curIp = 0;
    QTest::newRow("address, not the one in use")
        << general << p << QStringList { "eth.ip: 192.168.1.31 -> 192.168.1.30" };
    p = general;
    p.uart.stopBits = 1;
    p.mqtt.pubIntervalSec = 0.2f;
    p.mqtt.pubTopic = "plant/x";
    QTest::newRow("count, interval and text")
        << general << p
        << QStringList { "uart.stopBits: 1 -> 2", "mqtt.pubIntervalSec: 0.2 -> 0.1",
                         "mqtt.pubTopic: \"plant/x\" -> \"QV\"" };
    // The field is cleared as well as flagged. A comparison that ignored the flag would see ""
    // against "other" and report a change.
    Profile keep = general;
    keep.keepPassword = true;
    keep.mqtt.password.clear();
    p = general;
    p.mqtt.password = "other";
    QTest::newRow("null secret keeps the module's") << keep << p << QStringList();
    QTest::newRow("secret given and different") << general << p << QStringList { "mqtt.password: (changed)" };
    p = general;
    p.mqtt.productKey = "other";
    p.mqtt.deviceSecret = "other";
    QTest::newRow("credentials of the other server type") << general << p << QStringList();
    // The current side is of type 0 with empty type 1 credentials. The wanted type decides which
    // credentials are compared, so the three of type 1 appear, and the secret among them stays
    // masked.
    p = general;
    p.mqtt.productKey.clear();
    p.mqtt.deviceName.clear();
    p.mqtt.deviceSecret.clear();
    QTest::newRow("server type changes") << fullProfile(1) << p
                                         << QStringList { "mqtt.type: 0 -> 1", "mqtt.productKey: \"\" -> \"a1B2c3\"",
                                                          "mqtt.deviceName: \"\" -> \"press7\"",
                                                          "mqtt.deviceSecret: (changed)" };
    // A block absent from the wanted profile is left alone, whatever the module holds in it.
    Profile noCan = general;
    noCan.hasCan = false;
    p = general;
    p.can.baudKbps = 250;
    QTest::newRow("block not wanted") << noCan << p << QStringList();
    // The other way round, the wanted fields are all listed, with null standing for the value the
    // module does not have.
    QTest::newRow("block the module lacks")
        << general << noCan
        << QStringList { "can.protocol: null -> 1", "can.devAddr: null -> 1", "can.baudKbps: null -> 500" };
    // A wanted protocol of 0 counts as 1, the one value the validation accepts, so no change is
    // reported against a module that holds 1.
    Profile protocol0 = general;
    protocol0.can.protocol = 0;
    QTest::newRow("CAN protocol is written 1") << protocol0 << general << QStringList();
}

void TestProfileCodec::diffOfFields()
{
    QFETCH(Profile, wanted);
    QFETCH(Profile, current);
    QFETCH(QStringList, changes);
    const QList<FieldChange> diff = ProfileDiff::compare(wanted, current);
    QCOMPARE(ProfileDiff::lines(diff, false), changes);
    // The expected block list is derived from the expected lines: the part before the first dot,
    // repeats dropped, order kept. For "uart.stopBits: 1 -> 2" that is uart. blocksOf must
    // therefore name the blocks in the order of their changes.
    QStringList blocks;
    for (const QString &line : changes) {
        if (!blocks.contains(line.section('.', 0, 0)))
            blocks << line.section('.', 0, 0);
    }
    QCOMPARE(ProfileDiff::blocksOf(diff), blocks);
}

void TestProfileCodec::diffJsonMasksSecrets()
{
    // Two changes, one plain and one secret, so that the same output shows real values beside
    // masked ones.
    Profile current = fullProfile(0);
    current.mqtt.password = "old-pass";
    current.eth.dhcpEn = true;
    const QList<FieldChange> diff = ProfileDiff::compare(fullProfile(0), current);
    const QJsonObject masked = ProfileDiff::toJson(diff, false);
    QCOMPARE(masked.value("eth").toObject().value("dhcpEn").toObject(),
             QJsonObject({ { "before", true }, { "after", false } }));
    // Both sides are masked, but differently: stars for the old value, and a note that it changed
    // for the new one. A reader learns that the password changes and nothing about either text.
    QCOMPARE(masked.value("mqtt").toObject().value("password").toObject(),
             QJsonObject({ { "before", "********" }, { "after", "(changed)" } }));
    QVERIFY(!QJsonDocument(masked).toJson().contains("old-pass"));
    QVERIFY(!QJsonDocument(masked).toJson().contains("s3cret"));
    // With secrets shown, the same diff gives the real texts, so the diff itself holds them and
    // the masking happens on output. Whoever passes a diff on passes the secrets with it.
    QCOMPARE(ProfileDiff::toJson(diff, true).value("mqtt").toObject().value("password").toObject(),
             QJsonObject({ { "before", "old-pass" }, { "after", "s3cret!" } }));
    // last() relies on the field order: eth.dhcpEn comes first and mqtt.password after it.
    QCOMPARE(ProfileDiff::lines(diff, true).last(), QStringLiteral("mqtt.password: \"old-pass\" -> \"s3cret!\""));
    // A module's blocks before and after: the changed fields' values put in, a secret never.
    QCOMPARE(ProfileDiff::withValues(current, diff, ProfileDiff::Side::Before),
             ProfileCodec::blocksObject(current, false));
    // Built from the current record plus the diff, without the wanted profile: dhcpEn was true and
    // becomes false.
    const QJsonObject after = ProfileDiff::withValues(current, diff, ProfileDiff::Side::After);
    QCOMPARE(after.value("eth").toObject().value("dhcpEn"), QJsonValue(false));
    QVERIFY(after.value("mqtt").toObject().value("password").isNull());
    QVERIFY(!after.contains("device") && !after.contains("format"));
}

void TestProfileCodec::siteEntriesOverrideDefaults()
{
    QJsonObject a = ethEntry("192.168.1.50");
    // The entry names one uart field, to show that the others are filled in from the defaults of
    // the same block.
    a.insert("uart", QJsonObject { { "devAddr", 9 } });
    const QJsonObject dhcp = ethEntry("192.168.1.50", true);
    Site site;
    QStringList errors;
    // The second id is given in upper case. The keys checked below are lower case, so ids are
    // brought to one spelling on reading.
    QVERIFY2(SiteFile::fromJson(siteText({ { UID_A, a }, { QString(UID_B).toUpper(), dhcp } }), &site, &errors),
             qPrintable(errors.join('\n')));
    QVERIFY(!site.isProfile);
    QCOMPARE(site.modules.keys(), QStringList({ UID_A, UID_B }));
    const Profile factory = ProfileCodec::factoryDefaults();
    const Profile pa = SiteFile::profileFor(site, UID_A);
    QCOMPARE(AddrText::ipText(pa.eth.ip), QStringLiteral("192.168.1.50"));
    // The entry gave ip and dhcpEn but no mask, so the mask comes from the defaults.
    QCOMPARE(pa.eth.mask, factory.eth.mask);
    QCOMPARE(int(pa.uart.devAddr), 9);
    QCOMPARE(pa.uart.baud, factory.uart.baud);
    QVERIFY(pa.hasCan && !pa.hasMqtt);
    QVERIFY(SiteFile::profileFor(site, UID_B).eth.dhcpEn);
    // UID_C has no entry in the file. Such a module gets the plain defaults, not an error.
    QCOMPARE(SiteFile::profileFor(site, UID_C).eth.ip, factory.eth.ip);

    // Where a field of each module comes from, for the messages that name it.
    QCOMPARE(SiteFile::pathOf(site, QString(UID_A).toUpper(), "eth.ip"),
             QStringLiteral("modules.%1.eth.ip").arg(UID_A));
    QCOMPARE(SiteFile::pathOf(site, UID_C, "eth.ip"), QStringLiteral("defaults.eth.ip"));

    // A profile is a site of defaults only.
    QVERIFY(SiteFile::fromJson(ProfileCodec::toJson(factory, false), &site, &errors));
    QVERIFY(site.isProfile && site.modules.isEmpty() && site.defaults.hasEth);
    // A profile has no defaults level, so the path starts with the block itself.
    QCOMPARE(SiteFile::pathOf(site, UID_A, "can.devAddr"), QStringLiteral("can.devAddr"));
}

void TestProfileCodec::siteErrorsNamePaths_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("errors");
    const QString a = UID_A, b = UID_B;
    QTest::newRow("address of an entry") << siteText({ { a, ethEntry("300.1.1.1") } })
                                         << QStringList { "modules." + a
                                                          + ".eth.ip: 300.1.1.1 is not an IPv4 address" };
    // Both modules inherit the bad rate. It is reported once, under defaults, and not again for
    // each module.
    QTest::newRow("fault of the defaults told once")
        << siteText({ { a, ethEntry("192.168.1.50") }, { b, QJsonObject() } }, {},
                    { { "uart", QJsonObject { { "baud", 9601 } } } })
        << QStringList { "defaults.uart.baud: 9601 is not one of 2400, 4800, 9600, 19200, 38400, 57600, 115200" };
    // With can dropped from the defaults, nothing fills the gaps in the entry. It gives devAddr
    // alone, so the other two can fields are reported as missing, under the module's path.
    QTest::newRow("block only in the entry is whole")
        << siteText({ { a, QJsonObject { { "can", QJsonObject { { "devAddr", 3 } } } } } }, { "can" })
        << QStringList { "modules." + a + ".can.protocol: missing", "modules." + a + ".can.baudKbps: missing" };
    QTest::newRow("not a module id") << siteText({ { "3a0c", QJsonObject() } })
                                     << QStringList { "modules.3a0c: is not a module id (24 hexadecimal digits)" };
    // QJsonObject sorts its keys, and upper-case letters come before lower-case ones. The
    // upper-case id is therefore met first, and the lower-case one is reported as the repeat.
    QTest::newRow("one module twice") << siteText({ { a.toUpper(), QJsonObject() }, { a, QJsonObject() } })
                                      << QStringList { "modules." + a + ": names the same module as " + a.toUpper() };
    QTest::newRow("unknown block") << siteText({ { a, QJsonObject { { "ethernet", QJsonObject() } } } })
                                   << QStringList { "modules." + a + ".ethernet: unknown field" };
    QTest::newRow("unknown format") << QByteArray(R"({"format":"confdev-sites","version":1})")
                                    << QStringList {
                                           "format: \"confdev-sites\" is not \"confdev-profile\" or \"confdev-site\""
                                       };
    QTest::newRow("later version") << QByteArray(R"({"format":"confdev-site","version":2})")
                                   << QStringList { "version: 2 is not supported (this program reads version 1)" };
}

void TestProfileCodec::siteErrorsNamePaths()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, errors);
    Site site;
    QStringList found;
    QVERIFY(!SiteFile::fromJson(text, &site, &found));
    QCOMPARE(found, errors);
}

void TestProfileCodec::addressesReadStrictly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("plain");
    QTest::newRow("plain") << "192.168.1.30" << true << "192.168.1.30";
    QTest::newRow("lone zeros") << "0.0.0.0" << true << "0.0.0.0";
    QTest::newRow("broadcast") << "255.255.255.255" << true << "255.255.255.255";
    QTest::newRow("a zero group") << "10.0.1.0" << true << "10.0.1.0";
    QTest::newRow("the window's padded form") << "192.168.001.030" << false << "";
    // inet_aton takes a leading zero as octal, so 060 would be 48 there and 60 to a human reader.
    // Refusing leading zeros avoids the choice.
    QTest::newRow("octal to inet_aton") << "192.168.1.060" << false << "";
    QTest::newRow("two zeros") << "192.168.1.00" << false << "";
    QTest::newRow("leading blank") << " 192.168.1.30" << false << "";
    QTest::newRow("trailing blank") << "192.168.1.30 " << false << "";
    QTest::newRow("blank inside") << "192.168. 1.30" << false << "";
    QTest::newRow("tab") << "192.168.1.30\t" << false << "";
    QTest::newRow("sign") << "+192.168.1.30" << false << "";
    QTest::newRow("hexadecimal") << "0x1.2.3.4" << false << "";
    // Unicode counts these as digits, so a check by QChar::isDigit would accept them. The reader
    // has to insist on ASCII.
    QTest::newRow("full-width digits") << QString::fromUtf8("１９２.168.1.30") << false << "";
    QTest::newRow("group above 255") << "192.168.1.256" << false << "";
    QTest::newRow("four digits") << "1000.1.1.1" << false << "";
    QTest::newRow("three groups") << "192.168.1" << false << "";
    QTest::newRow("five groups") << "192.168.1.30.1" << false << "";
    QTest::newRow("empty group") << "192.168..30" << false << "";
    QTest::newRow("trailing dot") << "192.168.1.30." << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TestProfileCodec::addressesReadStrictly()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, plain);
    // A recognisable start value. After a refusal it must still be there, which shows that a bad
    // address does not leave a half-read number in the caller's variable.
    quint32 ip = 0x12345678;
    QCOMPARE(ProfileCodec::ipFromText(text, &ip), ok);
    if (ok)
        QCOMPARE(AddrText::ipText(ip), plain);
    else
        QCOMPARE(ip, quint32(0x12345678));
}

void TestProfileCodec::ipRange_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("error");
    // The last address needed is the first plus count - 1: 50 + 249 = 299, beyond 255.
    QTest::newRow("250 from .50") << "192.168.1.50" << 250 << "255.255.255.0"
                                  << "--ip-from: 250 modules from 192.168.1.50 need addresses beyond 192.168.1.255, "
                                     "outside 192.168.1.0/24";
    // 50 + 205 = 255. The address is inside the subnet but is its broadcast address, so it gets a
    // message of its own. One module fewer, as in the next row, ends at 254 and fits.
    QTest::newRow("206 from .50") << "192.168.1.50" << 206 << "255.255.255.0"
                                  << "--ip-from: 206 modules from 192.168.1.50 reach the broadcast address "
                                     "192.168.1.255 of 192.168.1.0/24";
    QTest::newRow("205 from .50") << "192.168.1.50" << 205 << "255.255.255.0"
                                  << "";
    QTest::newRow("network address") << "10.0.0.0" << 1 << "255.0.0.0"
                                     << "--ip-from: 10.0.0.0 is the network address of 10.0.0.0/8";
    QTest::newRow("250 in a /16 across .255") << "10.9.0.200" << 250 << "255.255.0.0"
                                              << "";
    // The one bits of a mask must be contiguous. The prefix length shown in the other messages has
    // no meaning for this one.
    QTest::newRow("mask with a hole") << "192.168.1.50" << 1 << "255.0.255.0"
                                      << "eth.mask: 255.0.255.0 is not a subnet mask";
}

void TestProfileCodec::ipRange()
{
    QFETCH(QString, first);
    QFETCH(int, count);
    QFETCH(QString, mask);
    QFETCH(QString, error);
    quint32 from = 0, m = 0;
    QVERIFY(ProfileCodec::ipFromText(first, &from) && ProfileCodec::ipFromText(mask, &m));
    QString why;
    QCOMPARE(IpRange::check(from, count, m, &why), error.isEmpty());
    QCOMPARE(why, error);
    // The index counts from 0. 50 + 56 = 106 stays in the last group, while 200 + 56 = 256 carries
    // into the third and gives 1.0. section('.', 2) drops the first two groups.
    if (error.isEmpty())
        QCOMPARE(AddrText::ipText(IpRange::nth(from, 56)).section('.', 2), first == "10.9.0.200" ? "1.0" : "1.106");
}

void TestProfileCodec::resultsCsvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "192.168.1.50"
                           << "192.168.1.50";
    QTest::newRow("separator") << "stored: uart, can"
                               << "\"stored: uart, can\"";
    QTest::newRow("quote") << "a \"b\""
                           << "\"a \"\"b\"\"\"";
    QTest::newRow("line break") << "a\nb"
                                << "\"a\nb\"";
    // A model name is whatever the module reports; a spreadsheet must not run it.
    QTest::newRow("formula") << "=HYPERLINK(\"x\")"
                             << "\"'=HYPERLINK(\"\"x\"\")\"";
    // The apostrophe makes a spreadsheet take the cell as text. There is no separator, quote or
    // line break in it, so no quotes are added.
    QTest::newRow("leading minus") << "-1"
                                   << "'-1";
    // Blanks before the sign do not hide a formula, and the apostrophe goes in front of them, at
    // the very start of the cell.
    QTest::newRow("blank before a formula") << " =1+1"
                                            << "' =1+1";
    // A tab may also be where a cell begins.
    QTest::newRow("tab before a formula") << "\t=1+1"
                                          << "\"'\t'=1+1\"";
    QTest::newRow("no-break space before a formula")
        << QString::fromUtf8("\u00A0=1+1") << QString::fromUtf8("'\u00A0=1+1");
    QTest::newRow("full-width equals") << QString::fromUtf8("\uFF1D1+1") << QString::fromUtf8("'\uFF1D1+1");
    // Some spreadsheets split at semicolons even inside a comma-separated file, so what follows
    // one is treated as the start of a cell. The semicolon also causes the quoting.
    QTest::newRow("formula after a semicolon") << "x;=1+1"
                                               << "\"x;'=1+1\"";
    QTest::newRow("formula after a comma and a blank") << "x, @SUM(A1)"
                                                       << "\"x,' @SUM(A1)\"";
    QTest::newRow("formula on a second line") << "a\n+1"
                                              << "\"a\n'+1\"";
    // A minus counts at the start of a cell and not within a word, so ordinary model names stay
    // unchanged.
    QTest::newRow("minus inside a word") << "QV-IOM-100"
                                         << "QV-IOM-100";
}

void TestProfileCodec::resultsCsvFields()
{
    QFETCH(QString, text);
    // QTEST compares the result with the named column of the current row.
    QTEST(ResultsFile::csvField(text), "field");
    ResultsFile::Row row;
    row.id = QStringLiteral("3a0c1b2d4e5f60718293a4b5");
    row.model = text;
    row.status = QStringLiteral("ok");
    QFETCH(QString, field);
    // Checks the field again inside a whole file, where wrong quoting would shift the columns. The
    // columns left unset stay empty but keep their commas, and both lines end with CR LF.
    QCOMPARE(QString::fromUtf8(ResultsFile::csv({ row })),
             QStringLiteral(
                 "id,model,mac,ip,newIp,status,message,error,restart,time\r\n3a0c1b2d4e5f60718293a4b5,%1,,,,ok,,,,\r\n")
                 .arg(field));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestProfileCodec)
#include "tst_profilecodec.moc"
