// SPDX-License-Identifier: Apache-2.0
#include "tests/support/testprofiles.h"

#include "prj/journal/journal.h"
#include "prj/profile/profilecodec.h"

#include <QFileInfo>

// Supplies profile and journal data for tests: a module's profile built from the factory defaults,
// and readable forms of changes and journal events to compare with.
Profile TestProfiles::readModule(const QString &uid, quint64 mac, const QString &password)
{
    Profile p = ProfileCodec::factoryDefaults();
    p.hasDevice = true;
    p.uid = uid;
    // qstrncpy ends the text with a null within the size given, so a longer model would be cut,
    // not overrun the field.
    qstrncpy(p.device.model, "QV-IOM-100", sizeof p.device.model);
    p.device.version = 1;
    p.device.commIfMask = 0xFF;
    p.device.mac = mac;
    // The address in use equals the stored one, as on a module with no address change pending.
    p.eth.curIp = p.eth.ip;
    p.hasMqtt = true;
    p.mqtt.enable = true;
    p.mqtt.serverAddr = QStringLiteral("broker.example.com");
    p.mqtt.userName = QStringLiteral("plant");
    p.mqtt.password = password;
    p.mqtt.clientId = QStringLiteral("line4-a");
    return p;
}

QStringList TestProfiles::changeLines(const QList<FieldChange> &changes)
{
    QStringList lines;
    for (const FieldChange &c : changes)
        lines << c.block + '.' + c.field + ": " + ProfileDiff::shown(c, c.before, false) + " -> "
                + ProfileDiff::shown(c, c.after, false);
    return lines;
}

QList<JournalEvent> TestProfiles::journalEvents(const QString &path, const QString &uid)
{
    Journal journal;
    QString error;
    QList<JournalEvent> found;
    // The order matters: a missing file is not opened at all, and events() runs only after open()
    // succeeded. A failure shows as a warning, not as a test failure.
    if (QFileInfo::exists(path)
        && (!journal.open(path, &error) || !journal.events({ uid, QDateTime() }, &found, &error)))
        qWarning("%s", qPrintable(error));
    return found;
}
