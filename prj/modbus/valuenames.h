// SPDX-License-Identifier: Apache-2.0
#ifndef VALUENAMES_H
#define VALUENAMES_H

#include <QString>
#include <QVector>

// The names of the coded configuration values, in the order the window's form offers them: the caption
// the form shows (its source text, which the window translates in the context "ConfDevUI") and the name
// its English translation gives. Faces that speak English, such as confdev-cli, show the English names;
// the codes stay what the records and the profile files hold.
namespace ValueNames {

enum class Field {
    UartProtocol,
    UartParity,
    UartAsciiAutoSend,
    CanProtocol,
    MqttPubMode,
    MqttType,
};

struct Name
{
    int value;
    const char *caption;
    const char *english;
};

const QVector<Name> &names(Field field);
// The English name of value, or the value as a number when the field has no such value.
QString english(Field field, int value);
// The caption of value in the language the program speaks (the form's translation), or the value as a number.
QString caption(Field field, int value);
// The coded field a profile path names ("uart.parity"); false for a field that is not coded.
bool fieldOf(const QString &path, Field *field);

} // namespace ValueNames

#endif // VALUENAMES_H
