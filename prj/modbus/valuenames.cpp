// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/valuenames.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <map>

namespace ValueNames {

const QVector<Name> &names(Field field)
{
    // Built on the first call and kept until the program ends, so the returned reference and
    // pointers to its entries stay valid. Position is not the code: for UartProtocol, value 1
    // stands at index 0 and value 0 at index 1.
    static const std::map<Field, QVector<Name>> table = {
        { Field::UartProtocol,
          { { 1, QT_TRANSLATE_NOOP("ConfDevUI", "MODBUS-RTU"), "MODBUS-RTU" },
            { 0, QT_TRANSLATE_NOOP("ConfDevUI", "QV-ASCII"), "QV-ASCII" } } },
        { Field::UartParity,
          { { 0, QT_TRANSLATE_NOOP("ConfDevUI", "无校验"), "None" },
            { 1, QT_TRANSLATE_NOOP("ConfDevUI", "奇校验"), "Odd" },
            { 2, QT_TRANSLATE_NOOP("ConfDevUI", "偶校验"), "Even" } } },
        { Field::UartAsciiAutoSend,
          { { 0, QT_TRANSLATE_NOOP("ConfDevUI", "不自动发送"), "No auto send" },
            { 1, QT_TRANSLATE_NOOP("ConfDevUI", "自动发送"), "Auto send" } } },
        { Field::CanProtocol, { { 1, QT_TRANSLATE_NOOP("ConfDevUI", "QV-CAN V1"), "QV-CAN V1" } } },
        { Field::MqttPubMode,
          { { 0, QT_TRANSLATE_NOOP("ConfDevUI", "数据变动时发送"), "On change" },
            { 1, QT_TRANSLATE_NOOP("ConfDevUI", "定时发送"), "Periodic" },
            { 2, QT_TRANSLATE_NOOP("ConfDevUI", "询问时发送"), "On request" } } },
        { Field::MqttType,
          { { 0, QT_TRANSLATE_NOOP("ConfDevUI", "通用"), "Generic" },
            { 1, QT_TRANSLATE_NOOP("ConfDevUI", "阿里云"), "Alibaba Cloud" } } },
    };
    // at() throws std::out_of_range for a field without a row, so a new Field value needs a row in
    // the table.
    return table.at(field);
}

namespace {

    const Name *find(Field field, int value)
    {
        // A linear search by code, because the lists are in display order; nullptr tells the
        // callers to fall back to the number.
        for (const Name &name : names(field)) {
            if (name.value == value)
                return &name;
        }
        return nullptr;
    }

} // namespace

QString english(Field field, int value)
{
    const Name *name = find(field, value);
    // For UartParity, 2 gives "Even" and 7, which has no entry, gives "7".
    return name ? QString::fromUtf8(name->english) : QString::number(value);
}

QString caption(Field field, int value)
{
    const Name *name = find(field, value);
    // The table's macros only mark the captions for translation; the lookup happens here, on each
    // call, and the context must match the one in the macros.
    return name ? QCoreApplication::translate("ConfDevUI", name->caption) : QString::number(value);
}

bool fieldOf(const QString &path, Field *field)
{
    static const std::map<QString, Field> coded = {
        { QStringLiteral("uart.protocol"), Field::UartProtocol },
        { QStringLiteral("uart.parity"), Field::UartParity },
        { QStringLiteral("uart.asciiAutoSend"), Field::UartAsciiAutoSend },
        { QStringLiteral("can.protocol"), Field::CanProtocol },
        { QStringLiteral("mqtt.pubMode"), Field::MqttPubMode },
        { QStringLiteral("mqtt.type"), Field::MqttType },
    };
    // The match is exact and case-sensitive. On a miss *field keeps its old value, so callers must
    // check the result first.
    const auto it = coded.find(path);
    if (it == coded.end())
        return false;
    *field = it->second;
    return true;
}

} // namespace ValueNames
