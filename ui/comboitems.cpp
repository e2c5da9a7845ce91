// SPDX-License-Identifier: Apache-2.0
#include "ui/comboitems.h"

#include <QComboBox>
#include <QVariant>

namespace ComboItems {

// Pairs values with items by position and stops at the shorter of the two, so surplus items keep
// their data and surplus values are dropped.
void setValues(QComboBox *box, const QVariantList &values)
{
    for (int i = 0; i < values.size() && i < box->count(); ++i)
        box->setItemData(i, values.at(i));
}

bool selectValue(QComboBox *box, const QVariant &value)
{
    const int index = box->findData(value);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

} // namespace ComboItems
