// SPDX-License-Identifier: Apache-2.0
#ifndef DEVICELIST_H
#define DEVICELIST_H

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
// dotted addresses and whole ids), the context menu's module actions and the CSV export. It says which module is
// current; the window decides what that means for the form.
class DeviceList : public QObject
{
    Q_OBJECT
public:
    DeviceList(QTableView *view, QLineEdit *filter, const DeviceSession *session, QWidget *owner);

    DeviceTableModel *model() const;

    // The module of a row of the view; empty for none.
    QString idAt(const QModelIndex &index) const;
    QString currentId() const;
    // Makes the module's row current and selected, or the first row shown when it is not; the id now
    // current (empty while no row is shown). currentChanged does not follow.
    QString select(const QString &mcuUid);

    // The selected rows in the order shown, one line each, the fields separated by tabs: id, model, serial
    // address, MAC, configured address, address in use, status; addresses as plain dotted text.
    QString selectedText() const;
    // Asks for the file and writes the rows shown to it as CSV; false when cancelled or the file could not
    // be written (the user has been told).
    bool exportCsv();

signals:
    // The user moved to another row (mouse, keys).
    void currentChanged(const QString &mcuUid);
    void restartRequested(const QString &mcuUid);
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

    QTableView *view;
    QWidget *window;
    DeviceTableModel *tableModel;
    DeviceTableProxy *tableProxy;
    QAction *actCopy;
    QAction *actCopyId;
    QAction *actRestart;
    QAction *actExportProfile;
    bool selecting = false;
    bool fittingId = false;
};

#endif // DEVICELIST_H
