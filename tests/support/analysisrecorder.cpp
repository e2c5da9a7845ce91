#include "tests/support/analysisrecorder.h"

AnalysisRecorder::AnalysisRecorder(VirMbFunction *func)
{
    connect(func, &VirMbFunction::sigMbRwAnalysisFinish, this, &AnalysisRecorder::record);
}

void AnalysisRecorder::record(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid)
{
    Result r { err, func, pData, mcuUid, {}, {}, {}, {}, {}, {} };
    if (pData) {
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
