// SPDX-License-Identifier: Apache-2.0
#ifndef SECRETFIELD_H
#define SECRETFIELD_H

#include <QObject>
#include <QString>

class QLineEdit;

// A masked field of a secret (the MQTT password, the device secret) that does not give away the length of
// a secret shown in it: one read from a module or a profile is shown as a placeholder of fixed length and
// kept aside, and the first edit replaces it with what the user types. A secret the user types is the
// field's text, as in any masked field.
class SecretField : public QObject
{
    Q_OBJECT
public:
    static constexpr int placeholderLength = 8;

    // Makes edit such a field (once; the helper is edit's child).
    static void attach(QLineEdit *edit);
    // Shows secret in the field: as the placeholder, an empty one as empty.
    static void show(QLineEdit *edit, const QString &secret);
    // The secret the field holds: the one shown, or what was typed over it.
    static QString secret(const QLineEdit *edit);

private:
    explicit SecretField(QLineEdit *edit);
    static SecretField *of(const QLineEdit *edit);
    static QString placeholder();
    void changed(const QString &text);

    QLineEdit *field;
    QString kept;
    bool showingKept = false;
};

#endif // SECRETFIELD_H
