// SPDX-License-Identifier: Apache-2.0
#ifndef ANALYSISRECORDER_H
#define ANALYSISRECORDER_H

#include "prj/modbus/virmbfunction.h"

#include <QObject>
#include <QStringList>
#include <QVector>

// Collects every sigMbRwAnalysisFinish of one function object, with a copy of the announced record taken
// while its pointer is valid.
class AnalysisRecorder : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        int err;
        VirMbFunction::EFUNC func;
        const void *pData;
        QString mcuUid;
        UART_CONF_V1 uart;
        ETH_CONF_V1 eth;
        CAN_CONF_V1 can;
        DEV_COMM_DATA_A000_V1 dev;
        MQTT_CONF_V1 mqtt;
        MB_DATA cmd;
    };

    explicit AnalysisRecorder(VirMbFunction *func);

    // One line per result, e.g. "W_DEV_CMD_V1 err0 <mcuUid> 5a51" (the command word for W_DEV_CMD_V1).
    QStringList summaries() const;

    QVector<Result> results;

private:
    void record(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid);
};

#endif // ANALYSISRECORDER_H
