// SPDX-License-Identifier: Apache-2.0
#ifndef MQTTCHECKTEXT_H
#define MQTTCHECKTEXT_H

#include "prj/mqtt/mqttcheck.h"

#include <QCoreApplication>
#include <QString>

// The steps of the MQTT broker check and their causes in the window's language; MqttCheck's own words are
// English, for confdev-cli and the log.
class MqttCheckText
{
    Q_DECLARE_TR_FUNCTIONS(MqttCheckText)

public:
    // "解析服务器地址", "建立TCP连接", ...
    static QString step(MqttCheck::Step step);
    // Why a step failed or did not run; empty for one that passed.
    static QString cause(const MqttCheck::StepResult &step);
    // The words of a CONNACK return code.
    static QString connack(int code);
    // What keeps a block from being checked.
    static QString problem(MqttCheck::Problem problem);
};

#endif // MQTTCHECKTEXT_H
