// SPDX-License-Identifier: Apache-2.0
#ifndef SCOMBOBOX_H
#define SCOMBOBOX_H

#include <QComboBox>

// A combo box that announces a left-button press before its list drops down, so that its owner can refill
// the list with what is present at that moment.
class SComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit SComboBox(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

#endif // SCOMBOBOX_H
