// SPDX-License-Identifier: Apache-2.0
#ifndef LAYOUTCHECK_H
#define LAYOUTCHECK_H

#include <QFont>
#include <QStringList>

class QMainWindow;
class QTableView;
class QWidget;

// What a user would miss on screen: texts cut by their widget, widgets cut by what holds them.
namespace LayoutCheck {

// The application's font family at the size a desktop gives its text (10 pt): the offscreen platform's
// own default (12 pt at 100 dpi) is larger than any desktop's.
QFont desktopFont();

// Every text of a shown label, button, check box, radio button, group title, combo item, masked line edit
// and spin-box maximum under root that needs more room, by its own font's metrics, than its widget gives it.
QStringList clippedTexts(const QWidget *root);

// Every cell of the table whose text needs more room than its column gives it, and every column that does
// not lie wholly inside the table's shown area (so that the user would have to scroll to see it).
QStringList clippedCells(const QTableView *table);

// Every shown widget under root that does not lie wholly inside its parent and inside the visible part of
// viewport (the shown area of a scroll area, or the window).
QStringList cutWidgets(const QWidget *root, const QWidget *viewport);

// How many whole rows of the table's default height its viewport shows, rows or not; 0 when the table or a
// widget it lies in is cut by the window's visible area.
int shownRows(const QTableView *table);

// What the main window must never do on a laptop screen: a widget of the command row cut or outside the central
// area, fewer than eight rows of the module table, fewer than four of the traffic view while it shows, a text
// cut.
QStringList laptopProblems(const QMainWindow *window);

} // namespace LayoutCheck

#endif // LAYOUTCHECK_H
