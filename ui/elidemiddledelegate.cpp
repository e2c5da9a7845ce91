// SPDX-License-Identifier: Apache-2.0
#include "ui/elidemiddledelegate.h"

#include "comm/lib/modbus/virmodbusport.h"

// Elides item text in the middle and sizes a worst-case module id; neither part keeps any state.
void ElideMiddleDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideMiddle;
}

QString ElideMiddleDelegate::widestId(const QFontMetrics &metrics)
{
    QChar widest = QLatin1Char('0');
    for (const QChar digit : QStringLiteral("0123456789abcdef")) {
        if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest))
            widest = digit;
    }
    // Two hexadecimal digits per byte: 12 bytes give the 24 characters of an id.
    return QString(VirModbusPort::mcuUidByteCount * 2, widest);
}
