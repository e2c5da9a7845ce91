// SPDX-License-Identifier: Apache-2.0
#ifndef WINDOWACTIONS_H
#define WINDOWACTIONS_H

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

class QAction;

namespace Ui {
class ConfDevUI;
}

// Decides in one place what the window's command buttons offer: the connection's look (captions, which
// buttons show) and which actions can work now. A button is enabled only when its action can do
// something: writes need an open interface, a selected module, its block read from the module and
// no read or search under way.
class WindowActions
{
    Q_DECLARE_TR_FUNCTIONS(ConfDevUI)

public:
    enum class Link {
        None, // nothing chosen yet
        Chosen, // an interface is chosen in the connection dialog, none open
        Connecting, // a serial connect is switching the module and opening the port
        Eth,
        Serial,
    };

    explicit WindowActions(Ui::ConfDevUI *form);

    // Gives the buttons their keys and lets Tab pass the read-only hint box on to them.
    void setUpKeys();
    // Gives each command button whose caption changes the width of its widest caption, so that no button of
    // the row moves when one changes: the connect button, the search and read buttons (which take turns in
    // one place) and the interface button for the usual choices. Called once the keys are set up.
    void reserveCaptionWidths();

    // The interface button names the choice within its reserved width: a port name too long for it loses its
    // middle, and the button's tip holds the whole caption. caption holds %1 where the port name goes.
    void setInterfaceCaption(const QString &caption, const QString &port = QString());
    // An action that reconnects with the interface chosen: enabled while one is chosen and none is open.
    void setReconnect(QAction *action);

    void setLink(Link link);
    Link link() const
    {
        return curLink;
    }
    bool connected() const
    {
        return curLink == Link::Eth || curLink == Link::Serial;
    }

    // A search window is open; an explicit search also holds the connect button.
    void setSearching(bool searching, bool holdConnect);
    // Reads of the selected modules are under way.
    void setReading(bool reading);
    // The module the form shows, by the blocks read from it (DEV_INFO::readBlocks); none when empty.
    void setDevice(bool present, quint32 readBlocks);

    // Applies everything to the buttons; called after every change.
    void apply();

private:
    static QString interfaceTip();

    Ui::ConfDevUI *ui;
    QAction *reconnect = nullptr;
    Link curLink = Link::None;
    bool searchWindow = false;
    bool connectHeld = false;
    bool reading = false;
    bool hasDevice = false;
    quint32 blocks = 0;
};

#endif // WINDOWACTIONS_H
