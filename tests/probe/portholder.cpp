// SPDX-License-Identifier: Apache-2.0
// Holds a serial port open until asked to end (SIGTERM or SIGINT), so a test can try a port that another
// process uses. It then closes the port as any program ending normally does, which clears the port's
// exclusive flag and removes its lock file.
#include <QCoreApplication>
#include <QSerialPort>

#include <csignal>
#include <cstdio>
#include <pthread.h>

int main(int argc, char *argv[])
{
    // Blocked before Qt starts any thread, so every thread inherits the mask and only sigwait() takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    if (!port.open(QIODevice::ReadWrite)) {
        std::printf("failed\n");
        std::fflush(stdout);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    port.close();
    return 0;
}
