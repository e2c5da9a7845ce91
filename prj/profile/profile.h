// SPDX-License-Identifier: Apache-2.0
#ifndef PROFILE_H
#define PROFILE_H

#include "prj/modbus/confrecords.h"

#include <QString>
#include <QStringList>

// A module's configuration as a profile file holds it: any of the four blocks, each as the module's own
// record, and the module's identity when the profile was read from one. A block that is absent is
// neither written nor compared.
struct Profile
{
    bool hasDevice = false; // read only: ignored when applying
    QString uid;
    DEV_COMM_DATA_A000_V1 device;

    bool hasUart = false;
    UART_CONF_V1 uart; // stopBits holds the count of stop bits, 1 or 2, as the module reports it

    bool hasEth = false;
    ETH_CONF_V1 eth; // curIp is read only

    bool hasCan = false;
    CAN_CONF_V1 can;

    bool hasMqtt = false;
    MQTT_CONF_V1 mqtt;
    // A secret left out of the file (null) keeps the module's current value.
    bool keepPassword = false;
    bool keepDeviceSecret = false;
    // Fields a file may leave out of a block ("eth.gateway", "mqtt.password"), read with partial blocks:
    // each keeps the module's value, or takes another source's (SiteState::keptFrom), and is neither
    // written as it stands nor compared.
    QStringList kept;
};

#endif // PROFILE_H
