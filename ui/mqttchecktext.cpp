// SPDX-License-Identifier: Apache-2.0
#include "ui/mqttchecktext.h"

// Turns the enum values and result codes of the broker check into sentences for the window. The
// functions are static and keep no state; cause also draws on the step, its detail and its code,
// and takes the words for a refused login from connack. The switches over enums have no default,
// so a compiler can warn when a new value lacks its text; a value outside the enum gives an empty
// string.
QString MqttCheckText::step(MqttCheck::Step step)
{
    switch (step) {
    case MqttCheck::Step::Resolve:
        return tr("解析服务器地址");
    case MqttCheck::Step::Tcp:
        return tr("建立TCP连接");
    case MqttCheck::Step::Connect:
        return tr("登录MQTT服务器");
    case MqttCheck::Step::Subscribe:
        return tr("订阅发布主题");
    case MqttCheck::Step::Publication:
        return tr("等待设备发布数据");
    case MqttCheck::Step::Disconnect:
        return tr("断开连接");
    }
    return {};
}

QString MqttCheckText::connack(int code)
{
    // Codes 0 to 5 are those MQTT 3.1.1 defines; any other is shown by its number.
    switch (code) {
    case 0:
        return tr("已接受");
    case 1:
        return tr("协议版本不被接受");
    case 2:
        return tr("客户端标识被拒绝");
    case 3:
        return tr("服务器不可用");
    case 4:
        return tr("用户名或密码错误");
    case 5:
        return tr("未授权");
    default:
        return tr("被拒绝，代码%1").arg(code);
    }
}

QString MqttCheckText::cause(const MqttCheck::StepResult &step)
{
    using Cause = MqttCheck::Cause;
    switch (step.cause) {
    case Cause::None:
        return {};
    case Cause::NameNotFound:
        return tr("无法解析服务器名称：%1").arg(step.detail);
    case Cause::ConnectionRefused:
        return tr("连接被拒绝：该端口上没有服务");
    case Cause::Unreachable:
        return tr("无法到达服务器：%1").arg(step.detail);
    case Cause::NoAnswer:
        // The same timeout tells something different at each step: at the login, for instance, TCP
        // already stands and only the MQTT answer is missing.
        switch (step.step) {
        case MqttCheck::Step::Resolve:
            return tr("域名解析无应答（超时）");
        case MqttCheck::Step::Tcp:
            return tr("TCP连接无应答（超时）");
        case MqttCheck::Step::Connect:
            return tr("登录无应答（超时）：TCP已连通，但没有MQTT服务器应答");
        case MqttCheck::Step::Subscribe:
            return tr("订阅无应答（超时）");
        default:
            return tr("无应答（超时）");
        }
    case Cause::ConnectionClosed:
        return tr("服务器关闭了连接（%1）").arg(step.detail);
    case Cause::Refused:
        // The code is given in words and as a number, so 5 reads "未授权" with "CONNACK 5".
        return tr("服务器拒绝登录：%1（CONNACK %2）").arg(connack(step.code)).arg(step.code);
    case Cause::SubscriptionRefused:
        return tr("服务器拒绝订阅%1").arg(step.detail);
    case Cause::NoPublication:
        // Here code holds the seconds waited and detail the topic, not a return code as for a
        // refused login.
        return tr("%1秒内主题%2上没有数据发布（用户无权读取该主题时，服务器同样不转发任何数据）")
            .arg(step.code)
            .arg(step.detail);
    case Cause::SocketError:
        return tr("网络错误：%1").arg(step.detail);
    case Cause::CloudNeedsDevice:
        return tr("未执行：阿里云只接受设备本身登录，而登录会使设备断线");
    case Cause::AsDevice:
        return tr("未执行：以设备身份登录期间，服务器已断开设备");
    case Cause::EarlierFailed:
        return tr("未执行：前面的步骤失败");
    }
    return {};
}

QString MqttCheckText::problem(MqttCheck::Problem problem)
{
    using Problem = MqttCheck::Problem;
    switch (problem) {
    case Problem::UnknownType:
        return tr("服务器类型未定义");
    case Problem::NoServer:
        return tr("服务器地址为空，没有可连接的服务器");
    case Problem::NoPort:
        return tr("服务器端口为0");
    case Problem::NoPubTopic:
        return tr("MQTT发布主题为空，没有可订阅的主题");
    case Problem::NoProductKey:
        return tr("ProductKey为空，无法生成设备的登录签名");
    case Problem::NoDeviceName:
        return tr("DeviceName为空，无法生成设备的登录签名");
    case Problem::NoDeviceSecret:
        return tr("DeviceSecret为空，无法生成设备的登录签名");
    }
    return {};
}
