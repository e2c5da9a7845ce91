// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/mbconvert.h"
#include "prj/modbus/virmbfunction.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

// The blocks of the register map with their counts, so that most completions match one of them.
struct Block
{
    quint16 start;
    quint16 count;
};
constexpr Block blocks[] = {
    { 0x0515, 10 },  { 0xA100, 27 },  { 0xA200, 4 },  { 0xA300, 15 }, { 0xA400, 120 },
    { 0xA500, 120 }, { 0xA600, 120 }, { 0xA000, 35 }, { 0x051F, 1 },
};

const QString moduleIds[] = {
    QStringLiteral("0123456789abcdef01234567"),
    QStringLiteral("00000000000000000000beef"),
    QStringLiteral("fedcba9876543210fedcba98"),
    VirModbusPort::allDevicesUid,
};

// A decoded string comes from the 120 bytes of its field: at most one character for each byte, a byte
// that is no UTF-8 included.
bool fieldFits(const QString &text)
{
    return text.size() <= 2 * MbConvert::STRING_REG_CNT;
}

bool mqttFits(const MQTT_CONF_V1 &conf)
{
    for (const QString *field : { &conf.pubTopic, &conf.subTopic, &conf.serverAddr, &conf.userName, &conf.password,
                                  &conf.clientId, &conf.productKey, &conf.deviceName, &conf.deviceSecret }) {
        if (!fieldFits(*field))
            return false;
    }
    return true;
}

// Checks every announcement and runs the encoders over every record announced, as a write of the
// form would; any broken promise ends the run.
class Checker
{
public:
    explicit Checker(VirMbFunction *function)
    {
        QObject::connect(function, &VirMbFunction::sigMbRwAnalysisFinish, function,
                         [this](int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid) {
                             check(err, func, pData, mcuUid);
                         });
    }

    int announcements = 0;

private:
    void check(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid)
    {
        ++announcements;
        if (int(func) < 0 || int(func) > 9)
            std::abort();
        const bool read = func == VirMbFunction::R_UART_CONF_V1 || func == VirMbFunction::R_ETH_CONF_V1
            || func == VirMbFunction::R_MQTT_CONF_V1 || func == VirMbFunction::R_CAN_CONF_V1
            || func == VirMbFunction::R_DEV_COMM_DATA_A000_V1;
        if (read && (err == 0) != (pData != nullptr))
            std::abort();
        if (!pData)
            return;
        switch (func) {
        case VirMbFunction::R_UART_CONF_V1:
            expectSize(MbConvert::encodeUartConf(*static_cast<UART_CONF_V1 *>(pData), 10), 10);
            break;
        case VirMbFunction::R_ETH_CONF_V1:
            expectSize(MbConvert::encodeEthConf(*static_cast<ETH_CONF_V1 *>(pData), 27), 27);
            break;
        case VirMbFunction::R_CAN_CONF_V1:
            expectSize(MbConvert::encodeCanConf(*static_cast<CAN_CONF_V1 *>(pData), 4), 4);
            break;
        case VirMbFunction::R_MQTT_CONF_V1: {
            const MQTT_CONF_V1 &conf = *static_cast<MQTT_CONF_V1 *>(pData);
            if (!mqttFits(conf))
                std::abort();
            expectSize(MbConvert::encodeMqttConf1(conf, 15), 15);
            expectSize(MbConvert::encodeMqttConf2(conf, 120), 120);
            expectSize(MbConvert::encodeMqttConf3(conf, 120), 120);
            expectSize(MbConvert::encodeMqttConf4(conf, 120), 120);
            break;
        }
        case VirMbFunction::R_DEV_COMM_DATA_A000_V1: {
            static const QRegularExpression lowerHexId(QStringLiteral("^[0-9a-f]{24}$"));
            if (!lowerHexId.match(mcuUid).hasMatch())
                std::abort();
            break;
        }
        default:
            break;
        }
    }

    static void expectSize(const QVector<quint16> &regs, int count)
    {
        if (regs.size() != count)
            std::abort();
    }
};

// One completion drawn from the input: mostly of a block of the map with its own count, sometimes
// anything; registers as the input gives them, with the version and identification words set on request.
MB_DATA nextCompletion(FuzzedDataProvider *in)
{
    MB_DATA data;
    const uint8_t kind = in->ConsumeIntegral<uint8_t>();
    data.rw = (kind & 3) == 3 ? int(in->ConsumeIntegral<int8_t>()) : (kind & 1);
    data.err = (kind & 4) ? in->ConsumeIntegralInRange(-2, 9) : 0;
    data.devId = in->ConsumeIntegral<uint8_t>();
    quint16 start;
    quint16 count;
    if (kind & 8) {
        start = in->ConsumeIntegral<quint16>();
        count = in->ConsumeIntegral<quint16>();
    } else {
        const Block &block = blocks[in->ConsumeIntegralInRange<size_t>(0, std::size(blocks) - 1)];
        start = block.start;
        count = (kind & 16) ? in->ConsumeIntegral<quint16>() : block.count;
    }
    const size_t registers = (kind & 32) ? in->ConsumeIntegralInRange<size_t>(0, 130) : count;
    QVector<quint16> values;
    values.reserve(int(qMin<size_t>(registers, in->remaining_bytes() / 2 + 1)));
    for (size_t i = 0; i < registers && in->remaining_bytes() > 0; ++i)
        values.append(in->ConsumeIntegral<quint16>());
    if ((kind & 64) && !values.isEmpty())
        values[0] = 1;
    if ((kind & 128) && values.size() > 10) {
        values[1] = 0x4A58;
        values[10] = 1;
    }
    data.unit = QModbusDataUnit(QModbusDataUnit::HoldingRegisters, start, values.size());
    if (data.rw == 1)
        data.readValues = values;
    else
        data.unit.setValues(values);
    data.unit.setValueCount(count);
    return data;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The whole category off: several log lines per completion would slow the run to a crawl.
    QLoggingCategory::setFilterRules(QStringLiteral("log=false"));
    return 0;
}

// The input is a sequence of completions, each for one of several modules, in any order: the way
// the function layer meets what any module or any host on the segment sends. The layer's MQTT records
// under assembly outlive each input, as they outlive each read in the tool.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    VirMbFunction function;
    Checker checker(&function);
    while (in.remaining_bytes() > 0) {
        const uint8_t who = in.ConsumeIntegral<uint8_t>();
        // Now and then a module id of its own, so that the MQTT assemblies of many modules pile up.
        const QString mcuUid = who < 240
            ? moduleIds[who % std::size(moduleIds)]
            : QStringLiteral("%1").arg(in.ConsumeIntegral<quint32>(), 24, 16, QLatin1Char('0'));
        const MB_DATA completion = nextCompletion(&in);
        const int before = checker.announcements;
        function.slotMbOriRwFinishCb(completion, mcuUid);
        if (checker.announcements - before > 1)
            std::abort();
    }
    return 0;
}
