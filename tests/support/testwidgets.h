// SPDX-License-Identifier: Apache-2.0
#ifndef TESTWIDGETS_H
#define TESTWIDGETS_H

#include <QStringList>

class QComboBox;

namespace TestWidgets {

// The texts of a combo box's items, in list order.
QStringList itemTexts(const QComboBox *box);

} // namespace TestWidgets

#endif // TESTWIDGETS_H
