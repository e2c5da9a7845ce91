// SPDX-License-Identifier: Apache-2.0
#include "tests/support/linenoise.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

// Keeps a thread writing the same burst to an opened path at an interval while counting bytes.
// start() ends an earlier run first. stop() closes the descriptor only after joining the thread,
// so no write meets a closed one.
LineNoise::~LineNoise()
{
    stop();
}

bool LineNoise::start(const QString &path, int bytes, int intervalMs)
{
    stop();
    fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    running = true;
    writer = std::thread([this, bytes, intervalMs] {
        // Bytes that start no frame the module sends and never form a valid one.
        const QByteArray burst(bytes, char(0xA5));
        while (running) {
            if (::write(fd, burst.constData(), size_t(burst.size())) > 0)
                count += burst.size();
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
    });
    return true;
}

void LineNoise::stop()
{
    // The thread reads this once per turn, so the join may wait out one interval.
    running = false;
    if (writer.joinable())
        writer.join();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

qint64 LineNoise::written() const
{
    return count;
}
