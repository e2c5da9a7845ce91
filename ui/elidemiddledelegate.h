// SPDX-License-Identifier: Apache-2.0
#ifndef ELIDEMIDDLEDELEGATE_H
#define ELIDEMIDDLEDELEGATE_H

#include <QStyledItemDelegate>

// Cells whose text, when it does not fit, loses its middle rather than its end: a module id differs from
// its neighbours' in its last digits, so both ends stay in sight.
class ElideMiddleDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

#endif // ELIDEMIDDLEDELEGATE_H
