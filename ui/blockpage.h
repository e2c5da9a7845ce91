// SPDX-License-Identifier: Apache-2.0
#ifndef BLOCKPAGE_H
#define BLOCKPAGE_H

#include "prj/device/deviceblocks.h"
#include "prj/profile/profile.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QVector>

class QLabel;
class QPushButton;
class QWidget;

namespace Ui {
class ConfDevUI;
}

// One configuration block's part of the window's form, over the generated form's widgets: fills them from
// the block's record, reads them back into one (with the complaints of fields that hold no valid value),
// and blanks them when the window holds no block of the module. A blank page shows no value at all, so that
// nothing of another module and no zeros stand as this module's, and cannot be edited; it keeps its place.
//
// A page keeps the record it was last filled with from a module's read or a profile file (its baseline, as
// the page reads it back) and names the fields whose widgets now hold another value.
class BlockPage
{
public:
    // A field of the block's record (by its name in the profile file) and the widgets that show it.
    struct Field
    {
        const char *name;
        QWidget *input;
        QLabel *label;
    };

    BlockPage(Ui::ConfDevUI *form, DeviceBlocks::Id block);
    virtual ~BlockPage();
    BlockPage(const BlockPage &) = delete;
    BlockPage &operator=(const BlockPage &) = delete;

    DeviceBlocks::Id block() const;
    // The button below the page that writes its block.
    QPushButton *writeButton() const;

    // Shows the page's record of profile (whether or not the profile holds the block), makes the page
    // editable and takes what it shows as its baseline.
    void fill(const Profile &profile);
    // Shows the page's record of profile like fill(), keeping the baseline: the fields that differ from it
    // count as changed.
    void load(const Profile &profile);
    // load() of the factory values; the CAN page also sets its protocol.
    virtual void loadFactory(const Profile &factory);
    // Sets the page's record of *profile from the widgets and marks the block present there; the fields a
    // record does not carry keep what *profile held. The complaints name each field without a valid value;
    // then *profile is left as it was.
    QStringList read(Profile *profile) const;
    void blank();
    bool isBlank() const;

    virtual QVector<Field> fields() const = 0;
    // What the widgets hold now, as the profile file writes the block's record (field name to value); a field
    // without a valid value (an address being typed) as far as it reads.
    QJsonObject values() const;
    // The names of the fields whose widgets hold another value than the baseline, in the record's order;
    // none on a blank page or one never filled.
    QStringList changedFields() const;
    bool isChanged() const;
    // Shows the baseline again.
    void revert();

protected:
    virtual void show(const Profile &profile) = 0;
    virtual QStringList take(Profile *profile) const = 0;
    // Empties the widgets; editing is switched off by blank().
    virtual void clear() = 0;
    // Undoes what clear() did to widgets that stay, such as a spin box's blank text.
    virtual void unclear() = 0;
    // The fields whose widgets hold no valid value: changed, whatever they read as.
    virtual QStringList invalidFields() const;
    virtual QList<QWidget *> inputs() const = 0;

    // A spin box without a value shows a blank in place of its minimum, which is a value like any other.
    template <typename Box> static void blankSpin(Box *box);
    template <typename Box> static void unblankSpin(Box *box);

    Ui::ConfDevUI *ui;

private:
    // The page's record as a profile file holds it, by field name.
    QJsonObject recordOf(const Profile &profile) const;
    void unblank();

    DeviceBlocks::Id id;
    bool blanked = false;
    // Nothing to compare with before the first fill.
    bool based = false;
    Profile baseline;
};

template <typename Box> void BlockPage::blankSpin(Box *box)
{
    box->setSpecialValueText(QStringLiteral(" "));
    box->setValue(box->minimum());
}

template <typename Box> void BlockPage::unblankSpin(Box *box)
{
    box->setSpecialValueText(QString());
}

#endif // BLOCKPAGE_H
