// SPDX-License-Identifier: Apache-2.0
#include "tests/support/analysisrecorder.h"

#include <QMetaEnum>

// Turns each finished analysis of a function object into a stored value that can be examined after
// the signal has passed. The constructor ties the signal to record(), which copies the announced
// record into a Result and appends it; summaries() later formats those copies. Results keep the
// order in which the signals came.
AnalysisRecorder::AnalysisRecorder(VirMbFunction *func)
{
    connect(func, &VirMbFunction::sigMbRwAnalysisFinish, this, &AnalysisRecorder::record);
}

void AnalysisRecorder::record(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid)
{
    Result r { err, func, pData, mcuUid, {}, {}, {}, {}, {}, {} };
    if (pData) {
        // The function code alone picks the cast, so each case must name the type the sender
        // passes with that code. Other codes leave the copies empty.
        switch (func) {
        case VirMbFunction::R_UART_CONF_V1:
            r.uart = *static_cast<UART_CONF_V1 *>(pData);
            break;
        case VirMbFunction::R_ETH_CONF_V1:
            r.eth = *static_cast<ETH_CONF_V1 *>(pData);
            break;
        case VirMbFunction::R_CAN_CONF_V1:
            r.can = *static_cast<CAN_CONF_V1 *>(pData);
            break;
        case VirMbFunction::R_DEV_COMM_DATA_A000_V1:
            r.dev = *static_cast<DEV_COMM_DATA_A000_V1 *>(pData);
            break;
        case VirMbFunction::R_MQTT_CONF_V1:
            r.mqtt = *static_cast<MQTT_CONF_V1 *>(pData);
            break;
        case VirMbFunction::W_DEV_CMD_V1:
            r.cmd = *static_cast<MB_DATA *>(pData);
            break;
        default:
            break;
        }
    }
    results.append(r);
}

QStringList AnalysisRecorder::summaries() const
{
    const QMetaEnum names = QMetaEnum::fromType<VirMbFunction::EFUNC>();
    QStringList lines;
    for (const Result &r : results) {
        QString line = QStringLiteral("%1 err%2 %3").arg(names.valueToKey(r.func)).arg(r.err).arg(r.mcuUid);
        // pData only tells that a record came; the word is read from the copy. 0x51 prints as
        // 0051.
        if (r.func == VirMbFunction::W_DEV_CMD_V1 && r.pData && !r.cmd.unit.values().isEmpty())
            line += QStringLiteral(" %1").arg(r.cmd.unit.values().first(), 4, 16, QLatin1Char('0'));
        lines << line;
    }
    return lines;
}
