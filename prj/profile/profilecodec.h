// SPDX-License-Identifier: Apache-2.0
#ifndef PROFILECODEC_H
#define PROFILECODEC_H

#include "prj/profile/profile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The profile file: a JSON object {"format": "confdev-profile", "version": 1, "device": {...}, "uart": {...},
// "eth": {...}, "can": {...}, "mqtt": {...}} whose blocks carry the records' own field names. Pure functions
// over JSON text; reading validates every field with the rules of the main window's form, so that a profile
// that reads without error can be written to a module as it stands.
namespace ProfileCodec {

constexpr char FORMAT_NAME[] = "confdev-profile";
constexpr int FORMAT_VERSION = 1;
// Longest text the module keeps in one string field.
constexpr int MAX_TEXT_LENGTH = 120;

// Whether a block read from a file must hold every field (a profile) or may leave fields out (a site file
// applied as a state), each left out going into Profile::kept.
enum class Blocks { Whole, Partial };

// password and deviceSecret are written as null unless showSecrets; the kept fields are left out.
QJsonObject toJsonObject(const Profile &profile, bool showSecrets);
QByteArray toJson(const Profile &profile, bool showSecrets);
// The configuration blocks alone, as a site file's entry holds them: without format, version and device.
QJsonObject blocksObject(const Profile &profile, bool showSecrets);
// True when toJson(profile, showSecrets) carries a secret, so the file must be kept private.
bool holdsSecret(const Profile &profile, bool showSecrets);

// Reads and validates a whole file. False with every error found, each starting with the field's path
// ("eth.ip: 300.1.1.1 is not an IPv4 address"); *profile is only complete when true is returned.
bool fromJson(const QByteArray &text, Profile *profile, QStringList *errors);
// The same over a file's object once read.
bool fromJsonObject(const QJsonObject &root, Profile *profile, QStringList *errors, Blocks blocks = Blocks::Whole);
// Reads a profile the tool wrote of what a module reported (the change journal's configurations): the same
// fields, each value as it stands, without the form's ranges, choices and text rules (a module may run at a rate
// the form does not offer); a field missing or of another type is still an error.
bool recordsFromJson(const QByteArray &text, Profile *profile, QStringList *errors);

// The steps of reading, for the files built of profile blocks (the site file):
// the one reading of a file's JSON text into its top-level object;
bool readObject(const QByteArray &text, QJsonObject *root, QStringList *errors);
// its "format" (one of formats) and "version" (the one this program reads);
bool checkFormat(const QJsonObject &root, const QStringList &formats, int version, QStringList *errors);
// the blocks uart, eth, can and mqtt of object, each present one validated as in a profile, into *profile,
// every error's path starting with prefix ("modules.3a0c….", or empty). Keys other than the blocks and
// otherKeys are errors. True when no error was found.
bool blocksFromJson(const QJsonObject &object, const QString &prefix, const QStringList &otherKeys, Profile *profile,
                    QStringList *errors, Blocks blocks = Blocks::Whole);

// The factory values that the window's "载入默认参数" puts into the form: serial, Ethernet and CAN blocks.
Profile factoryDefaults();

// The fields of wanted's blocks that readBack holds otherwise, one text each ("eth.ip: wrote 192.168.1.50,
// read 192.168.1.30"); secrets are named without their values. Read-only fields are not compared.
QStringList differences(const Profile &wanted, const Profile &readBack);

// A value as the messages show it: a text in quotes, a number, true, false or null.
QString shownValue(const QJsonValue &value);

// The field names of a block ("uart", "eth", "can", "mqtt") in the order of the module's record.
QStringList fieldNames(const QString &block);

// Why the module could not keep text as it is (too long, not printable ASCII); empty when it can. The text
// itself is never repeated, so that a secret's faults can be told.
QStringList textFaults(const QString &text);
// Why a broker would refuse topic as the one a module publishes to: a wildcard, which only a subscription may
// hold. Empty when it takes it.
QStringList publishTopicFaults(const QString &topic);

// An address whose least significant byte is the first octet from dotted text (AddrText::ipText writes it).
// It reads the plain form only, as profiles, site files and options give it: four groups of 0-255 in decimal
// digits, no leading zero (but a lone 0), no blank anywhere; the window's padded fields ("192.168.001.030")
// are AddrText's.
bool ipFromText(const QString &text, quint32 *ip);

} // namespace ProfileCodec

#endif // PROFILECODEC_H
