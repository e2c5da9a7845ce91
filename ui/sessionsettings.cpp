// SPDX-License-Identifier: Apache-2.0
#include "ui/sessionsettings.h"

#include "confdevlog.h"
#include "platform/safefile.h"
#include "prj/journal/journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>

#include <memory>

namespace {

// Why the settings file is not used this run; empty while it is.
QString &refused()
{
    static QString reason;
    return reason;
}

// The framework reads and writes the file itself, following a link at its name and blocking on a FIFO: it is
// given the file only while the folder is a real one of the user's own and nothing but a regular file (or
// nothing) is at the name.
bool usable(const QString &path, QString *error)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists() && !folder.isSymLink())
        return true;
    return SafeFile::checkFolder(folder.filePath(), false, error) && SafeFile::checkTarget(path, error);
}

std::unique_ptr<QSettings> store()
{
    if (!SessionSettings::isKept())
        return nullptr;
    const QString path = SessionSettings::fileName();
    QString error;
    if (!usable(path, &error)) {
        if (refused() != error)
            CDLOG_WARN("SessionSettings") << "settings not kept:" << error;
        refused() = error;
        return nullptr;
    }
    refused().clear();
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// Writes what was set; a file that could not be written (a full disk) is said once, and the old one stays.
void commit(std::unique_ptr<QSettings> settings)
{
    settings->sync();
    if (settings->status() == QSettings::NoError)
        return;
    const QString error = QStringLiteral("%1: cannot be written").arg(settings->fileName());
    if (refused() != error)
        CDLOG_WARN("SessionSettings") << "settings not stored:" << error;
    refused() = error;
}

} // namespace

bool SessionSettings::isKept()
{
    return !QCoreApplication::organizationName().isEmpty();
}

QString SessionSettings::fileName()
{
    if (!isKept())
        return QString();
    // Where the framework keeps an INI file of the user's scope: $XDG_CONFIG_HOME, else ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QCoreApplication::organizationName() + QLatin1Char('/') + QCoreApplication::applicationName()
        + QStringLiteral(".ini");
}

QString SessionSettings::refusal()
{
    if (refused().isEmpty())
        store();
    return refused();
}

bool SessionSettings::connection(Connection *connection)
{
    const auto settings = store();
    if (!settings || !settings->contains(QStringLiteral("connection/interface")))
        return false;
    settings->beginGroup(QStringLiteral("connection"));
    Connection c;
    c.useEth = settings->value(QStringLiteral("interface")).toString() == QLatin1String("ethernet");
    c.line.portName = settings->value(QStringLiteral("port")).toString();
    const int baud = settings->value(QStringLiteral("baud")).toInt();
    if (LineSettings::bauds().contains(baud))
        c.line.baud = baud;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    if (LineSettings::parityFromName(settings->value(QStringLiteral("parity")).toString(), &parity))
        c.line.parity = parity;
    c.line.stopBits = LineSettings::stopBitsOfCount(settings->value(QStringLiteral("stopBits")).toInt());
    const int address = settings->value(QStringLiteral("address")).toInt();
    if (address >= 1 && address <= 247)
        c.line.devAddr = uchar(address);
    c.adapters = settings->value(QStringLiteral("adapters")).toStringList();
    *connection = c;
    return true;
}

void SessionSettings::setConnection(const Connection &connection)
{
    auto settings = store();
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("connection"));
    settings->setValue(QStringLiteral("interface"),
                       connection.useEth ? QStringLiteral("ethernet") : QStringLiteral("serial"));
    settings->setValue(QStringLiteral("port"), connection.line.portName);
    settings->setValue(QStringLiteral("baud"), connection.line.baud);
    settings->setValue(QStringLiteral("parity"), LineSettings::parityName(connection.line.parity));
    settings->setValue(QStringLiteral("stopBits"), LineSettings::stopBitCount(connection.line.stopBits));
    settings->setValue(QStringLiteral("address"), int(connection.line.devAddr));
    settings->setValue(QStringLiteral("adapters"), connection.adapters);
    commit(std::move(settings));
}

QString SessionSettings::journalPath()
{
    const auto settings = store();
    const QString path = settings ? settings->value(QStringLiteral("journal/path")).toString() : QString();
    return path.isEmpty() ? Journal::defaultPath() : path;
}

void SessionSettings::setJournalPath(const QString &path)
{
    const auto settings = store();
    if (settings)
        settings->setValue(QStringLiteral("journal/path"), path);
}

void SessionSettings::saveWindow(const QMainWindow *window, const QSplitter *splitter)
{
    auto settings = store();
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("window"));
    settings->setValue(QStringLiteral("geometry"), window->saveGeometry());
    settings->setValue(QStringLiteral("state"), window->saveState());
    if (splitter)
        settings->setValue(QStringLiteral("splitter"), splitter->saveState());
    commit(std::move(settings));
}

void SessionSettings::restoreWindow(QMainWindow *window, QSplitter *splitter)
{
    const auto settings = store();
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("window"));
    // Each restore checks what it is given and leaves the window as it is with anything it does not know.
    window->restoreGeometry(settings->value(QStringLiteral("geometry")).toByteArray());
    window->restoreState(settings->value(QStringLiteral("state")).toByteArray());
    if (splitter)
        splitter->restoreState(settings->value(QStringLiteral("splitter")).toByteArray());
}

QVariant SessionSettings::value(const QString &key, const QVariant &fallback)
{
    const auto settings = store();
    return settings ? settings->value(key, fallback) : fallback;
}

void SessionSettings::setValue(const QString &key, const QVariant &value)
{
    auto settings = store();
    if (!settings)
        return;
    settings->setValue(key, value);
    commit(std::move(settings));
}

QString SessionSettings::folder(const QString &dialog)
{
    const auto settings = store();
    if (!settings)
        return QString();
    const QString dir = settings->value(QStringLiteral("folders/") + dialog).toString();
    // A folder removed since is no place to start in.
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QString();
}

void SessionSettings::setFolder(const QString &dialog, const QString &path)
{
    auto settings = store();
    if (!settings || path.isEmpty())
        return;
    settings->setValue(QStringLiteral("folders/") + dialog, QFileInfo(path).absolutePath());
    commit(std::move(settings));
}

QString SessionSettings::inFolder(const QString &dialog, const QString &name)
{
    const QString dir = folder(dialog);
    return dir.isEmpty() ? name : QDir(dir).filePath(name);
}
