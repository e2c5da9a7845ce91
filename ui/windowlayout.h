// SPDX-License-Identifier: Apache-2.0
#ifndef WINDOWLAYOUT_H
#define WINDOWLAYOUT_H

#include <QObject>
#include <QPointer>

class QLabel;
class QMainWindow;
class QTableView;

namespace Ui {
class ConfDevUI;
}

// Keeps the window usable on a laptop screen whatever it is asked to make room for: the traffic view docked
// below, a splitter or dock restored from a larger screen. The command row lies outside the scrolling parts and
// so never scrolls away; the module table keeps at least tableRows rows (the splitter and the docks give way to
// it, the form scrolls instead); the form and the MQTT group scroll in areas of their own, and the MQTT area is
// there only while its group is.
class WindowLayout : public QObject
{
    Q_OBJECT
public:
    static constexpr int tableRows = 8;

    WindowLayout(Ui::ConfDevUI *form, QMainWindow *window);

    // Above the form: the module it shows and writes go to.
    QLabel *moduleLabel() const;

    // The height in which table shows its header and rows rows.
    static int tableHeight(const QTableView *table, int rows);

    // Once the module table is set up: its least height, then the geometry, docks and splitter of the last run
    // (SessionSettings).
    void restore();
    void save() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::ConfDevUI *ui;
    QMainWindow *window;
    QLabel *labFormModule;
    // Watched past the form's end: the window hides its children while it is destroyed, after ui has gone and
    // while the widgets are no more than QWidgets; the group is only compared, never used.
    const QObject *mqttGroup;
    QPointer<QWidget> mqttArea;
};

#endif // WINDOWLAYOUT_H
