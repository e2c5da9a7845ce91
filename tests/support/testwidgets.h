// SPDX-License-Identifier: Apache-2.0
#ifndef TESTWIDGETS_H
#define TESTWIDGETS_H

#include <QStringList>

class QColor;
class QComboBox;

namespace TestWidgets {

// The texts of a combo box's items, in list order.
QStringList itemTexts(const QComboBox *box);

// The contrast of two colours as WCAG 2 defines it from their relative luminance (1 to 21), written here
// again so that the window's colours are checked against something the window did not compute.
double relativeLuminance(const QColor &colour);
double contrast(const QColor &a, const QColor &b);

} // namespace TestWidgets

#endif // TESTWIDGETS_H
