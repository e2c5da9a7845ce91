// SPDX-License-Identifier: Apache-2.0
#include "tools/devsim/rtuslave.h"

#include "tools/devsim/simmodule.h"

#include <QThread>
#include <QVector>

#include <cerrno>
#include <cstdio>

namespace {
const int bitsPerChar = 11;
// A request's bytes arrive together on a pseudo-terminal; a gap this long ends a broken frame, well before
// the 300 ms that follow the ASCII-to-RTU command.
const uint32_t byteTimeoutUs = 50000;

int word(const uint8_t *p)
{
    return p[0] << 8 | p[1];
}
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
    modbus_set_byte_timeout(ctx, 0, byteTimeoutUs);
    if (modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", port.constData(), modbus_strerror(errno));
        modbus_free(ctx);
        return 1;
    }
    // Scratch map for libmodbus's replies; the module's own registers are copied in per request.
    modbus_mapping_t *mapping = modbus_mapping_new(0, 0, 0x10000, 0);
    std::fprintf(stderr, "ready: serial %s unit %d\n", port.constData(), cfg.unit);
    std::fflush(stderr);

    uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
    int exitCode = 0;
    for (;;) {
        const int len = modbus_receive(ctx, req);
        if (len > 0) {
            answer(ctx, req, len, mapping);
            continue;
        }
        if (len == 0)
            continue; // a frame for another unit
        if (errno == ECONNRESET || errno == EIO || errno == EBADF) {
            std::fprintf(stderr, "line closed: %s\n", modbus_strerror(errno));
            exitCode = 2;
            break;
        }
        // A bad frame, such as the ASCII-to-RTU command line: drop what is left of it and listen again.
        std::fprintf(stderr, "bad frame dropped: %s\n", modbus_strerror(errno));
        modbus_flush(ctx);
    }
    modbus_mapping_free(mapping);
    modbus_close(ctx);
    modbus_free(ctx);
    return exitCode;
}

void RtuSlave::answer(modbus_t *ctx, const uint8_t *req, int len, modbus_mapping_t *mapping)
{
    const SimModuleConfig &faults = module->config();
    const int offset = modbus_get_header_length(ctx);
    const int crcLen = 2;
    const int function = req[offset];
    if (len >= offset + 5 + 2)
        std::fprintf(stderr, "request fc %d addr 0x%04X count %d\n", function, word(req + offset + 1),
                     word(req + offset + 3));
    else
        std::fprintf(stderr, "request fc %d\n", function);
    std::fflush(stderr);
    if (faults.silent)
        return;
    if (faults.delayMs > 0 && (faults.delayCount < 0 || delayedRequests < faults.delayCount)) {
        ++delayedRequests;
        QThread::msleep(static_cast<unsigned long>(faults.delayMs));
    }

    int exception = faults.exceptionCode;
    int replyLen = offset + 2 + crcLen;
    if (exception == 0 && function == MODBUS_FC_READ_HOLDING_REGISTERS && len >= offset + 5 + crcLen) {
        const int start = word(req + offset + 1);
        const int count = word(req + offset + 3);
        QVector<quint16> values;
        exception = module->readHolding(start, count, &values);
        if (exception == 0) {
            for (int i = 0; i < values.size(); ++i)
                mapping->tab_registers[start + i] = values[i];
            replyLen = offset + 2 + 2 * count + crcLen;
        }
    } else if (exception == 0 && function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS && len >= offset + 6 + crcLen) {
        const int start = word(req + offset + 1);
        const int count = word(req + offset + 3);
        const int byteCount = req[offset + 5];
        if (byteCount != 2 * count || len < offset + 6 + byteCount + crcLen) {
            exception = MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
        } else {
            QVector<quint16> values(count);
            for (int i = 0; i < count; ++i)
                values[i] = quint16(word(req + offset + 6 + 2 * i));
            exception = module->writeHolding(start, values);
            replyLen = offset + 5 + crcLen;
        }
    } else if (exception == 0) {
        exception = MODBUS_EXCEPTION_ILLEGAL_FUNCTION;
    }
    if (exception != 0)
        replyLen = offset + 2 + crcLen;
    waitLineTime(len, replyLen);
    if (exception != 0)
        modbus_reply_exception(ctx, req, unsigned(exception));
    else
        modbus_reply(ctx, req, len, mapping);
}

void RtuSlave::waitLineTime(int requestLen, int replyLen) const
{
    if (!cfg.lineRate)
        return;
    const qint64 us = qint64(requestLen + replyLen) * bitsPerChar * 1000000 / cfg.baud;
    QThread::usleep(static_cast<unsigned long>(us));
}
