// SPDX-License-Identifier: Apache-2.0
#include "tests/support/testwidgets.h"

#include <QComboBox>

QStringList TestWidgets::itemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}
