// SPDX-License-Identifier: Apache-2.0
#ifndef COMBOITEMS_H
#define COMBOITEMS_H

#include <QVariantList>

class QComboBox;
class QVariant;

// Combo boxes whose items stand for values: each item carries its value as item data, so the code
// reads and selects values and never compares the (translatable) item texts.
namespace ComboItems {

// Gives the items, in list order, the values given; the texts stay as they are.
void setValues(QComboBox *box, const QVariantList &values);
// Makes the item of value current; false, leaving the box as it was, when no item has it.
bool selectValue(QComboBox *box, const QVariant &value);

} // namespace ComboItems

#endif // COMBOITEMS_H
