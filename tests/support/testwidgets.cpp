// SPDX-License-Identifier: Apache-2.0
#include "tests/support/testwidgets.h"

#include <QColor>
#include <QComboBox>

#include <algorithm>
#include <cmath>

// Reads what a widget shows and computes colour contrast for tests. contrast() rests on
// relativeLuminance(), which works on the sRGB channels.
QStringList TestWidgets::itemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

double TestWidgets::relativeLuminance(const QColor &colour)
{
    // Undoes the sRGB transfer curve, since the weights below apply to linear light.
    const auto linear = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double TestWidgets::contrast(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Lighter over darker, so the argument order does not matter: black and white give 1.05 / 0.05
    // = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
