// SPDX-License-Identifier: Apache-2.0
#include "ui/markcolours.h"

#include <QtMath>

#include <algorithm>

namespace {

// Derives the colours of warning and danger marks from the palette, so that they suit light and
// dark themes. background() mixes a tint into the palette's base through blend(), and foreground()
// picks a text colour readable on it, judged by contrast(), which compares luminances built from
// channel().
QColor blend(const QColor &base, const QColor &tint, double share)
{
    const auto mix = [share](int a, int b) { return qRound(a * (1.0 - share) + b * share); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()), mix(base.blue(), tint.blue()));
}

// Turns an sRGB component of 0 to 255 into linear light, with a straight line near black and a
// power curve above it.
double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
}

} // namespace

MarkColours::MarkColours(const QPalette &pal)
    : palette(pal)
{
}

QColor MarkColours::background(Tone tone) const
{
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    switch (tone) {
    case Tone::None:
        break;
    case Tone::Warning:
        // On a white base this gives (255, 221, 153): green, for example, is 255 * 0.6 + 170 * 0.4
        // = 221.
        return blend(base, QColor(255, 170, 0), 0.4);
    case Tone::Danger:
        return blend(base, QColor(214, 39, 40), 0.35);
    }
    // An invalid colour stands for no mark; foreground() returns before asking for it.
    return QColor();
}

QColor MarkColours::foreground(Tone tone) const
{
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    if (tone == Tone::None)
        return text;
    const QColor back = background(tone);
    // The palette's own text colour is kept as long as it is readable enough.
    if (contrast(text, back) >= minimumContrast)
        return text;
    // Black or white: on any colour one of them reaches 4.58 : 1 at least.
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrast(black, back) >= contrast(white, back) ? black : white;
}

double MarkColours::relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

double MarkColours::contrast(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black on
    // white gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
