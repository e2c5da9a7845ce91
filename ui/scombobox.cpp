// SPDX-License-Identifier: Apache-2.0
#include "ui/scombobox.h"

#include <QMouseEvent>

// Emits clicked() before the base class handles the press, so a directly connected slot finishes
// before the list opens.
SComboBox::SComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void SComboBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QComboBox::mousePressEvent(event);
}
