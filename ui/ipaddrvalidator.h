// SPDX-License-Identifier: Apache-2.0
#ifndef IPADDRVALIDATOR_H
#define IPADDRVALIDATOR_H

#include <QValidator>

// Validates an address field under the input mask "000.000.000.000; ": the text it sees keeps the
// mask's blanks ("10 .0  .   .   "), so a group is up to three digits padded with blanks. A group above
// 255 stays as typed but is not acceptable; the write names the field.
class IpAddrValidator : public QValidator
{
    Q_OBJECT
public:
    explicit IpAddrValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
};

#endif // IPADDRVALIDATOR_H
