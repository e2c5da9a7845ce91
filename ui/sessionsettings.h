// SPDX-License-Identifier: Apache-2.0
#ifndef SESSIONSETTINGS_H
#define SESSIONSETTINGS_H

#include "comm/lib/modbus/linesettings.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QMainWindow;
class QSplitter;

// What the tool remembers from one run to the next: the interface and line last confirmed in the
// connection dialog (or taken over after a module's serial settings were written), the module shown last, the
// change journal's file, the window's geometry, docks and splitter, the batch dialog's and the line scan's
// choices, and the folder each file dialog was last used in. An INI file in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), named after the organisation and application
// names main() sets. Nothing secret is ever written to it. The file is used only while the file writer's checks
// pass for it (SafeFile): nothing is read through a link or from a FIFO, and nothing written through one.
//
// A program that sets no organisation name (a test that builds a window of its own) keeps nothing, so
// that no run depends on what an earlier one left behind.
class SessionSettings
{
public:
    struct Connection
    {
        bool useEth = false;
        LineSettings line;
        // The adapters the Ethernet link uses, by interface name; empty: every adapter that can broadcast.
        QStringList adapters;
    };

    // Whether this program keeps its settings.
    static bool isKept();
    // The file the settings live in; empty when nothing is kept.
    static QString fileName();
    // Why the file is neither read nor written now (its folder a link, a FIFO at its name ...); empty when it
    // is used. The settings are then neither restored nor stored.
    static QString refusal();

    // The connection last stored; false when none is. A stored value the dialog cannot offer (a rate not
    // in its list, an address out of range) comes back as LineSettings' default.
    static bool connection(Connection *connection);
    static void setConnection(const Connection &connection);

    // The change journal the window records into: the one chosen last ("变更记录文件…"), else the user's
    // (Journal::defaultPath). A program that keeps nothing records into the user's.
    static QString journalPath();
    static void setJournalPath(const QString &path);

    // The window's geometry and the state of its docks; the splitter's sizes when there is one.
    static void saveWindow(const QMainWindow *window, const QSplitter *splitter);
    static void restoreWindow(QMainWindow *window, QSplitter *splitter);

    // A value of its own that a part of the window keeps under key ("batch/uart"), and fallback when none is kept;
    // the reader checks what it gets.
    static QVariant value(const QString &key, const QVariant &fallback = QVariant());
    static void setValue(const QString &key, const QVariant &value);

    // The folder the file dialog named dialog was last used in; empty when none was (the dialog then starts
    // where it always did).
    static QString folder(const QString &dialog);
    // Takes the folder of path, the file the user just chose in that dialog.
    static void setFolder(const QString &dialog, const QString &path);
    // folder(dialog) joined with name, or name alone: the start of a save dialog.
    static QString inFolder(const QString &dialog, const QString &name);
};

#endif // SESSIONSETTINGS_H
