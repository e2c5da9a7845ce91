// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/virmodbusport.h"

#include <QLoggingCategory>

#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The largest UDP payload over IPv4: nothing larger ever reaches the decoder.
constexpr size_t maxDatagramSize = 65507;
// What decoding one datagram may hold on to at most, whatever counts its blocks claim.
constexpr size_t heldBytesLimit = 8u << 20;

// Decodes from a buffer of exactly the datagram's size, so that AddressSanitizer sees any read past it.
// The records may hold no more registers than the datagram's bytes carry.
void decode(const char *bytes, size_t size)
{
    const size_t before = __sanitizer_get_current_allocated_bytes();
    const QByteArray datagram = QByteArray::fromRawData(bytes, int(size));
    const QVector<VirModbusPort::ReplyBlock> blocks = VirModbusPort::decodeReplyFrame(datagram);
    const size_t after = __sanitizer_get_current_allocated_bytes();
    if (after > before && after - before > heldBytesLimit)
        std::abort();
    if (blocks.size() > VirModbusPort::maxReplyBlocks)
        std::abort();
    size_t registers = 0;
    for (const VirModbusPort::ReplyBlock &block : blocks) {
        if (block.second.size() != 24 || !block.first.mcuUid.isEmpty())
            std::abort();
        registers += size_t(block.first.readValues.size()) + size_t(block.first.unit.values().size());
    }
    if (registers > size / 2)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The whole category off: one log line per datagram would slow the run to a crawl.
    QLoggingCategory::setFilterRules(QStringLiteral("log=false"));
    return 0;
}

// The input is tried as a whole datagram, and as the body of a reply (id and blocks) behind a valid
// header and in front of a valid check, which random mutations would hardly ever hit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > maxDatagramSize - 5)
        return 0;
    decode(reinterpret_cast<const char *>(data), size);

    std::vector<char> frame { 'J', 'X', '\0' };
    frame.insert(frame.end(), data, data + size);
    const quint16 check = VirModbusPort::frameCheck(reinterpret_cast<const uchar *>(frame.data()), int(frame.size()));
    frame.push_back(char(check >> 8));
    frame.push_back(char(check & 0xFF));
    decode(frame.data(), frame.size());
    return 0;
}
