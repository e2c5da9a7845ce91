// SPDX-License-Identifier: Apache-2.0
#ifndef BLOCKPAGE_H
#define BLOCKPAGE_H

#include "prj/device/deviceblocks.h"
#include "prj/profile/profile.h"

#include <QList>
#include <QStringList>

class QWidget;

namespace Ui {
class ConfDevUI;
}

// One configuration block's part of the window's form, over the generated form's widgets: fills them from
// the block's record, reads them back into one (with the complaints of fields that hold no valid value),
// and blanks them when the window holds no block of the module. A blank page shows no value at all, so that
// nothing of another module and no zeros stand as this module's, and cannot be edited; it keeps its place.
class BlockPage
{
public:
    BlockPage(Ui::ConfDevUI *form, DeviceBlocks::Id block);
    virtual ~BlockPage();
    BlockPage(const BlockPage &) = delete;
    BlockPage &operator=(const BlockPage &) = delete;

    DeviceBlocks::Id block() const;

    // Shows the page's record of profile (whether or not the profile holds the block) and makes the page
    // editable.
    void fill(const Profile &profile);
    // The factory values; the CAN page also sets its protocol.
    virtual void fillFactory(const Profile &factory);
    // Sets the page's record of *profile from the widgets and marks the block present there; the fields a
    // record does not carry keep what *profile held. The complaints name each field without a valid value;
    // then *profile is left as it was.
    QStringList read(Profile *profile) const;
    void blank();
    bool isBlank() const;

protected:
    virtual void show(const Profile &profile) = 0;
    virtual QStringList take(Profile *profile) const = 0;
    // Empties the widgets; editing is switched off by blank().
    virtual void clear() = 0;
    // Undoes what clear() did to widgets that stay, such as a spin box's blank text.
    virtual void unclear() = 0;
    virtual QList<QWidget *> inputs() const = 0;

    // A spin box without a value shows a blank in place of its minimum, which is a value like any other.
    template <typename Box> static void blankSpin(Box *box);
    template <typename Box> static void unblankSpin(Box *box);

    Ui::ConfDevUI *ui;

private:
    DeviceBlocks::Id id;
    bool blanked = false;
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
