// SPDX-License-Identifier: Apache-2.0
#ifndef MQTTIDENTITY_H
#define MQTTIDENTITY_H

#include "prj/modbus/confrecords.h"
#include "prj/mqtt/mqttclient.h"

#include <QString>

// Whom a connection to a module's broker logs in as, from the module's MQTT block.
namespace MqttIdentity {

// Appended to the module's client id, so that the check has a session of its own on the broker.
constexpr char CHECK_SUFFIX[] = "-check";

// The module itself. A general broker: its user name, password and client id, or its module id where the block
// has no client id. The cloud platform: the credentials signed with its device secret (cloud()), for the
// client id cloudClientId().
MqttClient::Identity device(const MQTT_CONF_V1 &conf, const QString &moduleId);

// The check beside the module on a general broker: the module's user name and password, and the module's
// client id (or module id) with CHECK_SUFFIX, so that the broker keeps the module's own session.
MqttClient::Identity check(const MQTT_CONF_V1 &conf, const QString &moduleId);

// The cloud platform's login for a device, as the platform documents it for a direct TCP connection: the
// client id "<clientId>|securemode=3,signmethod=hmacsha1[,timestamp=<timestamp>]|", the user name
// "<deviceName>&<productKey>" and as password the HMAC-SHA1, keyed by the device secret, of the parameters
// sorted by name and run together ("clientId<clientId>deviceName<deviceName>productKey<productKey>"
// ["timestamp<timestamp>"]), in upper-case hexadecimal. The timestamp is optional; empty leaves it out.
MqttClient::Identity cloud(const QString &productKey, const QString &deviceName, const QString &deviceSecret,
                           const QString &clientId, const QString &timestamp = QString());

// The client id a module of the cloud platform signs its login with: "<productKey>.<deviceName>".
QString cloudClientId(const MQTT_CONF_V1 &conf);

} // namespace MqttIdentity

#endif // MQTTIDENTITY_H
