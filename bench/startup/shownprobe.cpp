// SPDX-License-Identifier: Apache-2.0
// Linked beside a program's own main(): when its main window has been exposed and painted for the
// first time, prints that moment on the monotonic clock and the peak resident memory so far, then
// ends the event loop. The program itself is left as it is.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

// VmHWM of /proc/self/status: the resident set's high-water mark, in KiB.
long peakResidentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s*(\\d+) kB$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

void report()
{
    const auto shown = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("shown_ns %lld peak_kib %ld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(shown).count()),
                peakResidentKib());
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

class ShownProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !armed) {
            auto *window = qobject_cast<QWindow *>(watched);
            for (QWidget *w : QApplication::topLevelWidgets())
                armed = armed
                    || (window && window->isExposed() && qobject_cast<QMainWindow *>(w) && w->windowHandle() == window);
            // The expose is handled by painting the whole window; the moment is taken after that.
            if (armed)
                QTimer::singleShot(0, report);
        }
        return false;
    }

private:
    bool armed = false;
};

void installProbe()
{
    qApp->installEventFilter(new ShownProbe(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
