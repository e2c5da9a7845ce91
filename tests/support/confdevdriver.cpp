// SPDX-License-Identifier: Apache-2.0
#include "tests/support/confdevdriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

// Operates the real main window and reads back what it shows. The constructor returns only once
// the window is exposed, so clicks and keys can follow at once. Both choose functions go through
// openDialog(), and the table readers ask the view for its current model on each call. A button
// that cannot be clicked or a dialog that does not open ends the program through qFatal().
ConfDevDriver::ConfDevDriver()
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("main window not exposed");
}

QWidget *ConfDevDriver::openDialog()
{
    click("btnSelectCommPort");
    // Searched as soon as the click returns, so the dialog must open without blocking the click in
    // an event loop of its own.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("DialogChoseConnPort") && w->isVisible())
            return w;
    }
    qFatal("connection dialog did not open");
}

void ConfDevDriver::chooseUart(const QString &portName, int baud, int devAddr)
{
    QWidget *dlg = openDialog();
    dlg->findChild<QRadioButton *>(QStringLiteral("rbtUseUart"))->click();
    auto *port = dlg->findChild<QComboBox *>(QStringLiteral("cbxUartPort"));
    // Sets the text directly, so the port need not be among the listed entries.
    port->setEditText(portName);
    dlg->findChild<QComboBox *>(QStringLiteral("cbxBaud"))->setCurrentText(QString::number(baud));
    // A spin box clamps to its range, so an address outside it is changed silently.
    dlg->findChild<QSpinBox *>(QStringLiteral("sbxDevAddr"))->setValue(devAddr);
    dlg->findChild<QAbstractButton *>(QStringLiteral("btnSure"))->click();
}

void ConfDevDriver::chooseEth()
{
    QWidget *dlg = openDialog();
    dlg->findChild<QRadioButton *>(QStringLiteral("rbtUseEth"))->click();
    dlg->findChild<QAbstractButton *>(QStringLiteral("btnSure"))->click();
}

void ConfDevDriver::click(const char *buttonName)
{
    auto *button = widget<QAbstractButton>(buttonName);
    // A disabled button would ignore the click, and the caller would go on as if it had worked.
    if (!button->isVisible() || !button->isEnabled())
        qFatal("button %s cannot be clicked now", buttonName);
    QTest::mouseClick(button, Qt::LeftButton);
}

void ConfDevDriver::typeInto(const char *lineEditName, const QString &keys)
{
    auto *edit = widget<QLineEdit>(lineEditName);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // With an input mask the blanks stay after the deletion, so the cursor must be put at the
    // first position before typing.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, keys);
}

QStringList ConfDevDriver::hintLines() const
{
    // An empty box gives one empty line, not an empty list.
    return widget<QPlainTextEdit>("pTxtDisHint")->toPlainText().split(QLatin1Char('\n'));
}

QTableView *ConfDevDriver::table() const
{
    return widget<QTableView>("tabVDevList");
}

QAbstractItemModel *ConfDevDriver::tableModel() const
{
    return table()->model();
}

QString ConfDevDriver::cell(int row, int column) const
{
    return tableModel()->index(row, column).data().toString();
}

int ConfDevDriver::rowOf(const QString &mcuUid) const
{
    for (int row = 0; row < tableModel()->rowCount(); ++row) {
        if (cell(row, 0) == mcuUid)
            return row;
    }
    return -1;
}

QString ConfDevDriver::nameOf(const QString &mcuUid) const
{
    // An id that is not in the table gives row -1 and an empty model, so the result then starts
    // with a space.
    return cell(rowOf(mcuUid), 2) + QLatin1Char(' ') + mcuUid.left(4) + QStringLiteral("…") + mcuUid.right(2);
}

QStringList ConfDevDriver::visibleHeaders() const
{
    QStringList headers;
    // Goes by model column, so the order stays the same even if the view's sections are moved.
    for (int column = 0; column < tableModel()->columnCount(); ++column) {
        if (!table()->isColumnHidden(column))
            headers << tableModel()->headerData(column, Qt::Horizontal).toString();
    }
    return headers;
}
