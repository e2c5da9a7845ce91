// SPDX-License-Identifier: Apache-2.0
#ifndef LINENOISE_H
#define LINENOISE_H

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// Noise on a serial line: a few bytes written into one end of a PtyPair at a steady interval, from a
// thread of its own, so that the program on the other end keeps receiving bytes that belong to no
// answer, as from a disturbed RS-485 line. Runs until destroyed or stop().
//
//     LineNoise noise;
//     QVERIFY(noise.start(line.farEnd(), 4, 40));     // 4 bytes every 40 ms towards the near end
class LineNoise
{
public:
    LineNoise() = default;
    ~LineNoise();
    LineNoise(const LineNoise &) = delete;
    LineNoise &operator=(const LineNoise &) = delete;

    // Opens path for writing; false when it cannot be opened.
    bool start(const QString &path, int bytes, int intervalMs);
    void stop();
    // Bytes written so far.
    qint64 written() const;

private:
    int fd = -1;
    std::atomic<bool> running { false };
    std::atomic<qint64> count { 0 };
    std::thread writer;
};

#endif // LINENOISE_H
