// SPDX-License-Identifier: Apache-2.0
#ifndef MARKCOLOURS_H
#define MARKCOLOURS_H

#include <QColor>
#include <QPalette>

// The colours of the device table's marks, from the window's palette: the base colour tinted towards red
// (a conflict now, answers that cannot all be the module's) or amber (a conflict once the modules restart),
// and a text colour that stands out from the tint by at least 4.5 : 1 (the contrast of WCAG 2, from the
// colours' relative luminance) under any palette, light or dark. Colour is never the only sign: the rows
// also carry an icon and a text.
class MarkColours
{
public:
    enum class Tone { None, Warning, Danger };

    static constexpr double minimumContrast = 4.5;

    explicit MarkColours(const QPalette &palette = QPalette());

    // Invalid for Tone::None: the row keeps the view's own colours.
    QColor background(Tone tone) const;
    QColor foreground(Tone tone) const;

    static double relativeLuminance(const QColor &colour);
    static double contrast(const QColor &a, const QColor &b);

private:
    QPalette palette;
};

#endif // MARKCOLOURS_H
