// SPDX-License-Identifier: Apache-2.0
// Linked beside the real main.cpp. Once the window is up it connects over Ethernet, waits for the search
// to list the modules, runs the batch dialog with consecutive addresses, declines the restart and prints
// the dialog's window id for the screenshot. Then it closes the dialog and searches again: the modules now
// hold their new addresses but still use the old one, which the table marks; it prints the main window's
// id for the second screenshot, and the script ends the process.
#include "tools/screenshot/shotwidgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

const int giveUpMs = 60000;

using ShotWidgets::child;
using ShotWidgets::topLevel;

// Calls done once ready() holds, polling every 100 ms; gives up after a minute.
void when(std::function<bool()> ready, std::function<void()> done, QElapsedTimer started)
{
    if (ready()) {
        done();
        return;
    }
    if (started.elapsed() > giveUpMs) {
        std::fprintf(stderr, "batch screenshot: timed out\n");
        QCoreApplication::exit(3);
        return;
    }
    QTimer::singleShot(100, [ready, done, started] { when(ready, done, started); });
}

QElapsedTimer now()
{
    QElapsedTimer t;
    t.start();
    return t;
}

QMessageBox *openBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

void printWindow(const char *what, QWidget *w)
{
    std::printf("%s %llu\n", what, static_cast<unsigned long long>(w->winId()));
    std::fflush(stdout);
}

// The table once the search after the run has listed every module and the dialog's screenshot was taken.
void searchAgain(QWidget *window, QWidget *dialog)
{
    static_cast<QDialog *>(dialog)->reject();
    auto *search = child<QAbstractButton>(window, "btnEthSearchDev");
    auto *table = child<QTableView>(window, "tabVDevList");
    const int modules = table->model()->rowCount();
    search->click();
    when([=] { return search->isEnabled() && table->model()->rowCount() == modules; },
         [window] { printWindow("table", window); }, now());
}

void runBatch(QWidget *window)
{
    window->findChild<QAction *>(QStringLiteral("actBatchConf"))->trigger();
    QWidget *dialog = topLevel("DialogBatchConf");
    child<QCheckBox>(dialog, "cboBatchEth")->setChecked(true);
    child<QRadioButton>(dialog, "rbtBatchIpFrom")->setChecked(true);
    child<QLineEdit>(dialog, "ltxBatchIpFrom")->setText(QStringLiteral("192.168.1.50"));
    child<QAbstractButton>(dialog, "btnBatchStart")->click();
    when([] { return openBox() != nullptr; },
         [window, dialog] {
             // Declined: the modules keep using their old address until they restart.
             openBox()->reject();
             printWindow("window", dialog);
             QTimer::singleShot(3000, dialog, [window, dialog] { searchAgain(window, dialog); });
         },
         now());
}

void driveWindow()
{
    QWidget *window = topLevel("ConfDevUI");
    if (!window) {
        QCoreApplication::exit(2);
        return;
    }
    const int modules = QCoreApplication::arguments().value(1, QStringLiteral("5")).toInt();
    child<QAbstractButton>(window, "btnSelectCommPort")->click();
    QWidget *dialog = topLevel("DialogChoseConnPort");
    child<QRadioButton>(dialog, "rbtUseEth")->click();
    child<QAbstractButton>(dialog, "btnSure")->click();
    child<QAbstractButton>(window, "btnConnDev")->click();
    auto *search = child<QAbstractButton>(window, "btnEthSearchDev");
    auto *table = child<QTableView>(window, "tabVDevList");
    when([=] { return search->isEnabled() && table->model()->rowCount() == modules; }, [window] { runBatch(window); },
         now());
}

void armDriver()
{
    QTimer::singleShot(200, driveWindow);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(armDriver)
