// SPDX-License-Identifier: Apache-2.0
#include "ui/blockpage.h"

#include <QWidget>

BlockPage::BlockPage(Ui::ConfDevUI *form, DeviceBlocks::Id block)
    : ui(form)
    , id(block)
{
}

BlockPage::~BlockPage() = default;

DeviceBlocks::Id BlockPage::block() const
{
    return id;
}

void BlockPage::fill(const Profile &profile)
{
    if (blanked) {
        unclear();
        for (QWidget *w : inputs())
            w->setEnabled(true);
        blanked = false;
    }
    show(profile);
}

void BlockPage::fillFactory(const Profile &factory)
{
    fill(factory);
}

QStringList BlockPage::read(Profile *profile) const
{
    Profile p = *profile;
    const QStringList complaints = take(&p);
    if (complaints.isEmpty()) {
        p.*DeviceBlocks::of(id).inProfile = true;
        *profile = p;
    }
    return complaints;
}

void BlockPage::blank()
{
    clear();
    for (QWidget *w : inputs())
        w->setEnabled(false);
    blanked = true;
}

bool BlockPage::isBlank() const
{
    return blanked;
}
