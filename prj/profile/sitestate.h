// SPDX-License-Identifier: Apache-2.0
#ifndef SITESTATE_H
#define SITESTATE_H

#include "prj/profile/profile.h"
#include "prj/profile/sitefile.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What a site file means to the modules it reaches, as the resource modules of network automation name it.
// Pure functions over sites and profiles; the site file itself is read with partial blocks.
namespace SiteState {

enum class State {
    Merged, // only the fields the file gives are set; every other field keeps the module's value
    Replaced, // each block the file gives is set whole: a field it does not give takes the factory value
    Overridden, // as replaced, on every module of the site: those the file does not name get its defaults
    Gathered, // the modules are read and nothing is written
    Rendered, // the profiles the file gives its modules, without reaching a module
    Parsed, // a backup folder read into a site, without reaching a module
};

// "merged", "replaced", ... and back; false for a name that is none of them.
QString name(State state);
bool fromName(const QString &name, State *state);
QStringList names();

// Whether the state reaches no module at all.
bool offline(State state);

// The blocks a module leaves the factory with, for a block set whole: serial, Ethernet and CAN as the window's
// "Load defaults" fills them, and the MQTT record's own defaults (off, topics "QV", port 1883, empty texts).
Profile factoryBlocks();

// The site as state would write it: merged as read (its kept fields left to the modules), replaced and
// overridden with every kept field of the defaults and of each module taking its factory value.
Site wanted(const Site &site, State state);

// wanted with each of its kept fields taken from source (a module's blocks as read, or the factory's), into
// *filled with nothing kept but the fields of a block source does not hold; the secrets wanted leaves null stay
// so. False with the errors of a value of source
// that a file could not give ("uart.baud: 0 is not one of ..."): such a field must be given to be written.
bool keptFrom(const Profile &wanted, const Profile &source, Profile *filled, QStringList *errors);

// The secrets given apart from the file (a vault's, say) in every MQTT block the site gives, over the file's
// values; a null QString leaves the file's. False, with the site unchanged and the faults of a secret the
// module could not keep ("mqtt.password: may hold only printable ASCII characters"), in *errors.
bool setSecrets(Site *site, const QString &password, const QString &deviceSecret, QStringList *errors);

// Modules' blocks as a site file names them: {"format": "confdev-site", "version": 1, "modules": {"<uid>":
// {blocks}}}, without the device block, secrets null unless showSecrets, kept fields left out; a site file
// that apply takes back.
QJsonObject siteJson(const QList<QPair<QString, Profile>> &modules, bool showSecrets);

} // namespace SiteState

#endif // SITESTATE_H
