// SPDX-License-Identifier: Apache-2.0
#ifndef EDITGUARD_H
#define EDITGUARD_H

#include "prj/modbus/devinfo.h"
#include "prj/profile/profile.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class BlockPage;
class QWidget;

// Keeps the user's edits in the window's form from being lost: marks each field that holds another value
// than the module's last read (or, with no module shown, the profile file last imported), keeps an
// imported profile in the form until it is written or discarded, and asks before an action that would
// throw unwritten changes away: write them (the action goes on once the module confirmed them), discard
// them, or cancel the action.
//
// After an import the form's values belong to no module: selecting another module keeps them (its fields
// that differ are marked), and so do a search and the window's own refills; only a write of the block,
// "discard" or closing the interface ends them.
class EditGuard : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Proceed, // nothing unwritten is lost, or the user discarded it: the action may go on now
        Writing, // the changed blocks are being written; the action runs once the module confirmed them
        Stay, // cancelled, or the write could not start: nothing changes
    };

    // writer writes the blocks of bits (DeviceBlocks::Block::bit) from the form to the module shown; false
    // when it could not start (the user has been told why).
    EditGuard(const std::vector<std::unique_ptr<BlockPage>> &pages, QWidget *window,
              std::function<bool(quint32 bits)> writer);

    // The form shows the module's entry: a page whose block the module lacks is blanked; one whose block
    // the form holds from an import shows the import over the module's values; one with the user's changes
    // to the same module keeps them unless its block is among renewed (written just now); the others show
    // the module's values.
    void show(const DEV_INFO &info, quint32 renewed = 0);
    // Blanks every page; the import held is dropped unless keepImport.
    void blank(bool keepImport);
    // A profile file's blocks for the form: shown on every page that is not blank, held until written or
    // discarded.
    void hold(const Profile &profile);
    bool holdsImport() const;

    // The module the form's values are compared with; empty when none is shown.
    QString moduleId() const;
    // The blocks (bits) whose page holds a change to the module shown.
    quint32 changedBits() const;
    // A module is shown and some of its blocks hold changes.
    bool hasChanges() const;

    // Asks when the module shown has unwritten changes (see Outcome); next runs after a confirmed write.
    Outcome settle(const std::function<void()> &next);
    // settle(), then action now or after the write.
    void proceed(const std::function<void()> &action);
    // The write that settle() started has ended; ok when the module confirmed every block.
    void writeEnded(bool ok);

    // Marks the changed fields of every page and names them in the tip of the page's write button (called on
    // each edit, and after the window filled the pages).
    void markChanges();
    // A second hint line naming the changed fields the window does not show now (a row of another protocol, a
    // page of another server type, the hidden subscribe topic), after a line break; empty when there are none.
    QString hiddenNote() const;

private:
    enum class Choice { Write, Discard, Cancel };

    Choice ask(quint32 bits) const;
    // The captions of the page's changed fields in the window's language; those the window does not show now
    // are said to be hidden, or alone with hiddenOnly.
    QStringList changedCaptions(const BlockPage &page, bool hiddenOnly) const;
    void watch(QWidget *input);
    void keepEdits(BlockPage &page, const Profile &blocks);
    // The values of the held pages into the held profile, so that edits on top of an import go along.
    void takeHeld();

    const std::vector<std::unique_ptr<BlockPage>> &pages;
    QWidget *window;
    std::function<bool(quint32)> write;
    DEV_INFO shown;
    Profile held;
    quint32 heldBits = 0;
    std::function<void()> afterWrite;
    bool writing = false;
};

#endif // EDITGUARD_H
