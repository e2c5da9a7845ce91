// SPDX-License-Identifier: Apache-2.0
#include "prj/mqtt/mqttidentity.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace MqttIdentity {

namespace {

    QString ownClientId(const MQTT_CONF_V1 &conf, const QString &moduleId)
    {
        return conf.clientId.isEmpty() ? moduleId : conf.clientId;
    }

} // namespace

MqttClient::Identity device(const MQTT_CONF_V1 &conf, const QString &moduleId)
{
    if (conf.type == MQTT_CONF_V1::TYPE_CLOUD)
        return cloud(conf.productKey, conf.deviceName, conf.deviceSecret, cloudClientId(conf));
    return { ownClientId(conf, moduleId), conf.userName, conf.password };
}

MqttClient::Identity check(const MQTT_CONF_V1 &conf, const QString &moduleId)
{
    return { ownClientId(conf, moduleId) + QLatin1String(CHECK_SUFFIX), conf.userName, conf.password };
}

MqttClient::Identity cloud(const QString &productKey, const QString &deviceName, const QString &deviceSecret,
                           const QString &clientId, const QString &timestamp)
{
    QString content = QStringLiteral("clientId") + clientId + QStringLiteral("deviceName") + deviceName
        + QStringLiteral("productKey") + productKey;
    QString extended = QStringLiteral("securemode=3,signmethod=hmacsha1");
    if (!timestamp.isEmpty()) {
        content += QStringLiteral("timestamp") + timestamp;
        extended += QStringLiteral(",timestamp=") + timestamp;
    }
    const QByteArray sign =
        QMessageAuthenticationCode::hash(content.toUtf8(), deviceSecret.toUtf8(), QCryptographicHash::Sha1);
    return { clientId + QLatin1Char('|') + extended + QLatin1Char('|'), deviceName + QLatin1Char('&') + productKey,
             QString::fromLatin1(sign.toHex().toUpper()) };
}

QString cloudClientId(const MQTT_CONF_V1 &conf)
{
    return conf.productKey + QLatin1Char('.') + conf.deviceName;
}

} // namespace MqttIdentity
