// SPDX-License-Identifier: Apache-2.0
#ifndef ELIDEMIDDLEDELEGATE_H
#define ELIDEMIDDLEDELEGATE_H

#include <QFontMetrics>
#include <QString>
#include <QStyledItemDelegate>

// Cells whose text, when it does not fit, loses its middle rather than its end: a module id differs from
// its neighbours' in its last digits, so both ends stay in sight.
class ElideMiddleDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A module id (24 hexadecimal digits) in the widest digit of the font: whatever the id, it is no wider.
    static QString widestId(const QFontMetrics &metrics);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

#endif // ELIDEMIDDLEDELEGATE_H
