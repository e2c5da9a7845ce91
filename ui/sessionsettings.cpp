// SPDX-License-Identifier: Apache-2.0
#include "ui/sessionsettings.h"

#include "prj/journal/journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QSettings>
#include <QSplitter>

#include <memory>

namespace {

std::unique_ptr<QSettings> store()
{
    if (!SessionSettings::isKept())
        return nullptr;
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                                       QCoreApplication::applicationName());
}

} // namespace

bool SessionSettings::isKept()
{
    return !QCoreApplication::organizationName().isEmpty();
}

QString SessionSettings::fileName()
{
    const auto settings = store();
    return settings ? settings->fileName() : QString();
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
    *connection = c;
    return true;
}

void SessionSettings::setConnection(const Connection &connection)
{
    const auto settings = store();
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
    const auto settings = store();
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("window"));
    settings->setValue(QStringLiteral("geometry"), window->saveGeometry());
    settings->setValue(QStringLiteral("state"), window->saveState());
    if (splitter)
        settings->setValue(QStringLiteral("splitter"), splitter->saveState());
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
    const auto settings = store();
    if (!settings || path.isEmpty())
        return;
    settings->setValue(QStringLiteral("folders/") + dialog, QFileInfo(path).absolutePath());
}

QString SessionSettings::inFolder(const QString &dialog, const QString &name)
{
    const QString dir = folder(dialog);
    return dir.isEmpty() ? name : QDir(dir).filePath(name);
}
