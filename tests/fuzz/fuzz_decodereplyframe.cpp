#include "comm/lib/modbus/virmodbusport.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Decodes from a buffer of exactly the datagram's size, so that AddressSanitizer sees any read past it.
void decode(const char *bytes, size_t size)
{
    const QByteArray datagram = QByteArray::fromRawData(bytes, int(size));
    const QVector<VirModbusPort::ReplyBlock> blocks = VirModbusPort::decodeReplyFrame(datagram);
    for (const VirModbusPort::ReplyBlock &block : blocks) {
        if (block.second.size() != 24 || !block.first.mcuUid.isEmpty())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // One log line per datagram would slow the run to a crawl.
    QLoggingCategory::setFilterRules(QStringLiteral("log.*=false"));
    return 0;
}

// The input is tried as a whole datagram, and as the body of a reply (id and blocks) behind a valid
// header and in front of a valid check, which random mutations would hardly ever hit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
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
