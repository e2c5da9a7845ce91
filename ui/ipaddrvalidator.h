// SPDX-License-Identifier: Apache-2.0
#ifndef IPADDRVALIDATOR_H
#define IPADDRVALIDATOR_H

#include <QValidator>

// Validates an address field as it is typed: four groups of up to three digits between dots, shown as
// typed ("192.168.1.50"), without a mask's blanks. A digit typed into a full group starts the next group,
// so "192168001050" reads "192.168.001.050"; blanks (of pasted text) are dropped. A group above 255 stays
// as typed but is not acceptable; the write names the field.
class IpAddrValidator : public QValidator
{
    Q_OBJECT
public:
    // The longest text the field takes: four groups of three digits and their dots.
    static constexpr int maxLength = 15;

    explicit IpAddrValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
};

#endif // IPADDRVALIDATOR_H
