// SPDX-License-Identifier: Apache-2.0
#ifndef DEVICELIST_H
#define DEVICELIST_H

#include <QList>
#include <QObject>
#include <QString>

class DeviceSession;
class DeviceTableModel;
class DeviceTableProxy;
class QAction;
class QLineEdit;
class QModelIndex;
class QPoint;
class QTableView;
class QWidget;

// The window's module table: the model over the session's registry behind a sort and filter proxy in the
// generated form's table view, the filter field, copying rows (Ctrl+C and the context menu, with plain
// dotted addresses and whole ids), the context menu's module actions and the CSV export. It says when the user picks
// another module; the window decides what that means for the form.
//
// The highlighted row is always the form's module (setShown) or none: filtering, sorting and rows coming and
// going never move the highlight to another module, and a filter that hides the form's module leaves no row
// highlighted until it shows it again.
class DeviceList : public QObject
{
    Q_OBJECT
public:
    DeviceList(QTableView *view, QLineEdit *filter, const DeviceSession *session, QWidget *owner);

    DeviceTableModel *model() const;

    // The module of a row of the view; empty for none.
    QString idAt(const QModelIndex &index) const;
    QString currentId() const;
    // The selected modules, in the order shown.
    QStringList selectedIds() const;
    // The module the form shows: its row becomes current and selected when it is shown, else no row is.
    // currentChanged does not follow.
    void setShown(const QString &mcuUid);
    // The first module shown, or empty.
    QString firstShown() const;

    // The selected rows in the order shown, one line each, the fields separated by tabs: id, model, serial
    // address, MAC, configured address, address in use, status; addresses as plain dotted text.
    QString selectedText() const;
    // Actions of other parts of the window on the row clicked, at the end of the context menu.
    void addMenuActions(const QList<QAction *> &actions);

    // Asks for the file and writes the rows shown to it as CSV; false when cancelled or the file could not
    // be written (the user has been told).
    bool exportCsv();

signals:
    // The user moved to another row (mouse, keys).
    void currentChanged(const QString &mcuUid);
    // Restart from the context menu: every selected module, in the order shown.
    void restartRequested(const QStringList &mcuUids);
    void exportProfileRequested(const QString &mcuUid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showMenu(const QPoint &at);
    void copyRows();
    // Hides the id and row number columns and sizes the status and id columns, once the columns exist.
    void updateColumns();
    // The id column takes what room the others leave, up to the whole id.
    void fitIdColumn();
    int cellMargins() const;
    // The highlight back on the form's module, or off every row, after the rows shown changed.
    void followShown();

    QTableView *view;
    // Held apart from view: while the view is destroyed its viewport may still send events here.
    QWidget *viewport = nullptr;
    QWidget *window;
    DeviceTableModel *tableModel;
    DeviceTableProxy *tableProxy;
    QAction *actCopy;
    QAction *actCopyId;
    QAction *actRestart;
    QAction *actExportProfile;
    QList<QAction *> moreActions;
    bool selecting = false;
    bool fittingId = false;
    // The rows shown are changing (a filter, a sort, modules coming): what moves the current row then is none of
    // the user's doing.
    bool rowsMoving = false;
    QString shown;
};

#endif // DEVICELIST_H
