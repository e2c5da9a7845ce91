// SPDX-License-Identifier: Apache-2.0
// Linked beside the real main.cpp. Once the window is up it picks the serial port given as the first
// argument (further arguments, such as --lang en, go to the tool) in the connection dialog, connects, waits until the
// module's blocks are shown, and prints the window's id for the screenshot; the script ends the process. With
// CONFDEV_SHOT_TRAFFIC=1 in the environment the window is maximised with the traffic view open, the tightest
// the form gets on a laptop screen.
#include "tools/screenshot/shotwidgets.h"
#include "ui/confdevui.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <cstdio>

namespace {

using ShotWidgets::child;
using ShotWidgets::topLevel;

// The start of a block's hint line, before the module's name, in the language the tool was started with.
QString blockLine(const char *source)
{
    return QCoreApplication::translate("DeviceBlocks", source).section(QLatin1String("%1"), 0, 0);
}

bool moduleShown(QWidget *window)
{
    const QString hints = window->findChild<QPlainTextEdit *>(QStringLiteral("pTxtDisHint"))->toPlainText();
    const int rows = window->findChild<QTableView *>(QStringLiteral("tabVDevList"))->model()->rowCount();
    return rows > 0 && hints.contains(blockLine("获取到设备网口配置信息：%1"))
        && hints.contains(blockLine("获取到设备MQTT配置信息：%1"));
}

void waitForModule(QWidget *window, QElapsedTimer started)
{
    if (moduleShown(window)) {
        std::printf("window %llu\n", static_cast<unsigned long long>(window->winId()));
        std::fflush(stdout);
        return;
    }
    if (started.elapsed() > 30000) {
        std::fprintf(stderr, "screenshot: the module was not read\n");
        QCoreApplication::exit(3);
        return;
    }
    QTimer::singleShot(100, window, [window, started] { waitForModule(window, started); });
}

void driveWindow()
{
    const QStringList args = QCoreApplication::arguments();
    QWidget *window = topLevel("ConfDevUI");
    if (args.size() < 2 || !window) {
        std::fprintf(stderr, "usage: confdev-screenshot <serial port>\n");
        QCoreApplication::exit(2);
        return;
    }
    if (qEnvironmentVariableIntValue("CONFDEV_SHOT_TRAFFIC") == 1) {
        // Xvfb has no window manager: the window takes what a maximised one gets on a laptop, the screen less
        // a panel and a title bar.
        const QRect screen = window->screen()->availableGeometry();
        window->showMaximized();
        window->setGeometry(screen.adjusted(0, 0, 0, -64));
        child<QAction>(window, "actTrafficView")->trigger();
    }
    child<QAbstractButton>(window, "btnSelectCommPort")->click();
    QWidget *dialog = topLevel("DialogChoseConnPort");
    child<QRadioButton>(dialog, "rbtUseUart")->click();
    child<QComboBox>(dialog, "cbxUartPort")->setEditText(args.at(1));
    child<QComboBox>(dialog, "cbxBaud")->setCurrentText(QStringLiteral("9600"));
    child<QAbstractButton>(dialog, "btnSure")->click();
    child<QAbstractButton>(window, "btnConnDev")->click();
    QElapsedTimer started;
    started.start();
    waitForModule(window, started);
}

void armDriver()
{
    QTimer::singleShot(200, driveWindow);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(armDriver)
