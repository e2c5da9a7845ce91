// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICDETAILPANE_H
#define TRAFFICDETAILPANE_H

#include "prj/traffic/trafficdetail.h"

#include <QTreeWidget>
#include <QVector>

// The traffic view's detail pane: the selected frame's fields (TrafficDetail) as a tree, each with its
// value in the window's language and the bytes of the frame it spans. Secrets are shown as masked.
class TrafficDetailPane : public QTreeWidget
{
    Q_OBJECT
public:
    enum Column { ColField, ColValue, ColBytes };
    // Sections of more registers than this start folded.
    static constexpr int foldedRegisters = 16;

    explicit TrafficDetailPane(QWidget *parent = nullptr);

    void showFields(const QVector<TrafficDetail::Field> &fields);

    static QString label(const TrafficDetail::Field &field);
    static QString valueText(const TrafficDetail::Field &field);
};

#endif // TRAFFICDETAILPANE_H
