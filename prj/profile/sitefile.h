// SPDX-License-Identifier: Apache-2.0
#ifndef SITEFILE_H
#define SITEFILE_H

#include "prj/profile/profile.h"
#include "prj/profile/profilecodec.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The desired state of a site's modules: what every module gets, and what single modules get otherwise.
struct Site
{
    // The file was a profile: its blocks are the defaults, and it names no module.
    bool isProfile = false;
    // The blocks a module gets when the site does not name it.
    Profile defaults;
    // By lower-case id: the defaults with the module's own entry over them, field by field.
    QMap<QString, Profile> modules;
};

// The site file: {"format": "confdev-site", "version": 1, "defaults": {blocks as in a profile},
// "modules": {"<uid>": {partial blocks}}}. A module's entry overrides the defaults field by field; a block
// the defaults lack must be whole in the entry. Pure functions over JSON text, read through the profile
// codec's reading and its field rules.
namespace SiteFile {

constexpr char FORMAT_NAME[] = "confdev-site";
constexpr int FORMAT_VERSION = 1;

// Reads and validates a site file, or a profile file (as a site of defaults only). False with every error
// found, each starting with its path ("modules.3a0c1b2d4e5f60718293a4b5.eth.ip: 300.1.1.1 is not an IPv4
// address", "defaults.uart.baud: ..."). *site is only complete when true is returned. With partial blocks a
// block need not hold every field, in the defaults or an entry: each field that neither gives goes into the
// module's Profile::kept. What the site gives its modules together (one address, one identity for two) is the
// planner's to check, against what the segment holds (WritePlanner).
bool fromJson(const QByteArray &text, Site *site, QStringList *errors,
              ProfileCodec::Blocks blocks = ProfileCodec::Blocks::Whole);

// A module id as the site file's keys and the files of a backup name it: 24 hexadecimal digits.
bool isModuleId(const QString &text);

// What module uid is to get: its entry, or else the defaults.
Profile profileFor(const Site &site, const QString &uid);

// The site file text with the module oldUid renamed newUid (a replacement module taking its place): the key
// of its entry is replaced and every other byte stays as it was, so that the file's layout and order stay
// the user's. False with the reason when text is no valid site file, does not name oldUid, names newUid
// already, or would read otherwise than before apart from the id.
bool renameModule(const QByteArray &text, const QString &oldUid, const QString &newUid, QByteArray *renamed,
                  QString *error);

// Where the site sets field ("eth.ip") of module uid: "modules.<uid>.eth.ip" for a module it names,
// "defaults.eth.ip" for the others, "eth.ip" when the file was a profile.
QString pathOf(const Site &site, const QString &uid, const QString &field);

} // namespace SiteFile

#endif // SITEFILE_H
