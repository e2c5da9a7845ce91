// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/rtuslave.h"

#include "comm/traffic/rtuframe.h"
#include "tools/devsim/simmodule.h"

#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
const int bitsPerChar = 11;
// A request's bytes arrive together on a pseudo-terminal; a gap this long ends a broken frame, well before
// the 300 ms that follow the ASCII-to-RTU command.
const uint32_t byteTimeoutUs = 50000;

const int crcLen = 2;
} // namespace

RtuSlave::RtuSlave(SimModule *simModule, const RtuSlaveConfig &config)
    : module(simModule)
    , cfg(config)
{
}

int RtuSlave::run()
{
    const QByteArray port = cfg.portName.toLocal8Bit();
    modbus_t *ctx = modbus_new_rtu(port.constData(), cfg.baud, cfg.parity, 8, cfg.stopBits);
    if (!ctx) {
        std::fprintf(stderr, "cannot create RTU context for %s: %s\n", port.constData(), modbus_strerror(errno));
        return 1;
    }
    modbus_set_slave(ctx, cfg.unit);
    // The arguments are seconds and microseconds, so this is 50 ms between two bytes of one frame,
    // not a limit on waiting for a request.
    modbus_set_byte_timeout(ctx, 0, byteTimeoutUs);
    if (modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", port.constData(), modbus_strerror(errno));
        modbus_free(ctx);
        return 1;
    }
    std::fprintf(stderr, "ready: serial %s unit %d\n", port.constData(), cfg.unit);
    std::fflush(stderr);

    uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
    int exitCode = 0;
    for (;;) {
        const int len = modbus_receive(ctx, req);
        if (len > 0) {
            answer(ctx, req, len);
            continue;
        }
        if (len == 0)
            continue; // a frame for another unit
        // These errors mean the port itself is gone, so listening again would fail forever. Exit
        // code 2 tells this from a port that never opened, which gives 1.
        if (errno == ECONNRESET || errno == EIO || errno == EBADF) {
            std::fprintf(stderr, "line closed: %s\n", modbus_strerror(errno));
            exitCode = 2;
            break;
        }
        // A bad frame, such as the ASCII-to-RTU command line: drop what is left of it and listen again.
        std::fprintf(stderr, "bad frame dropped: %s\n", modbus_strerror(errno));
        // Without the flush the unread rest of the bad frame would be taken for the start of the
        // next request.
        modbus_flush(ctx);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return exitCode;
}

void RtuSlave::answer(modbus_t *ctx, const uint8_t *req, int len)
{
    const SimModuleConfig &faults = module->config();
    // The module works on unit address, function code and data, so the two CRC bytes that
    // libmodbus has already checked are cut off.
    const QByteArray request(reinterpret_cast<const char *>(req), len - crcLen);
    std::fprintf(stderr, "request %s\n", SimModule::requestText(request).constData());
    std::fflush(stderr);
    if (faults.silent)
        return;
    // A negative delayCount delays without limit; with 2, the first two requests wait and the
    // third is answered at once. Requests to a silent module have returned above and are not
    // counted.
    if (faults.delayMs > 0 && (faults.delayCount < 0 || delayedRequests < faults.delayCount)) {
        ++delayedRequests;
        QThread::msleep(static_cast<unsigned long>(faults.delayMs));
    }
    // A write to every unit is carried out and never answered.
    const bool broadcast = req[0] == 0;
    // Called before the broadcast return, since this call is what carries out the write. The false
    // refuses function 6 with an illegal function exception.
    const QByteArray answer = module->respond(request, false);
    const QByteArray reply = RtuFrame::frame(quint8(answer.at(0)), answer.mid(1));
    if (broadcast)
        return;
    waitLineTime(len, int(reply.size()));
    const int fd = modbus_get_socket(ctx);
    // write() may take only part of the reply, so each round goes on from the first byte not yet
    // sent.
    for (int sent = 0; sent < reply.size();) {
        const ssize_t n = ::write(fd, reply.constData() + sent, size_t(reply.size() - sent));
        if (n <= 0) {
            std::fprintf(stderr, "reply not sent: %s\n", std::strerror(errno));
            return;
        }
        sent += int(n);
    }
}

void RtuSlave::waitLineTime(int requestLen, int replyLen) const
{
    if (!cfg.lineRate)
        return;
    // A request of 8 bytes and a reply of 7 at 9600 baud give 15 * 11 * 1000000 / 9600 = 17187
    // microseconds. The product is formed in 64 bits because a few hundred characters already
    // exceed 32.
    const qint64 us = qint64(requestLen + replyLen) * bitsPerChar * 1000000 / cfg.baud;
    QThread::usleep(static_cast<unsigned long>(us));
}
