// SPDX-License-Identifier: Apache-2.0
#include "ui/secretfield.h"

#include <QLineEdit>

namespace {

// A character of the private use area, which nobody types: what is left of the placeholder after an edit
// can be told from what was typed.
constexpr char16_t placeholderChar = 0xE000;

} // namespace

SecretField::SecretField(QLineEdit *edit)
    : QObject(edit)
    , field(edit)
{
    setObjectName(QStringLiteral("secretField"));
    connect(edit, &QLineEdit::textChanged, this, &SecretField::changed);
}

QString SecretField::placeholder()
{
    return QString(placeholderLength, QChar(placeholderChar));
}

SecretField *SecretField::of(const QLineEdit *edit)
{
    return edit->findChild<SecretField *>(QStringLiteral("secretField"), Qt::FindDirectChildrenOnly);
}

void SecretField::attach(QLineEdit *edit)
{
    if (!of(edit))
        new SecretField(edit);
}

void SecretField::show(QLineEdit *edit, const QString &secret)
{
    SecretField *helper = of(edit);
    if (!helper || secret.isEmpty()) {
        edit->setText(secret);
        return;
    }
    helper->kept = secret;
    edit->setText(placeholder());
}

QString SecretField::secret(const QLineEdit *edit)
{
    const SecretField *helper = of(edit);
    return helper && helper->showingKept ? helper->kept : edit->text();
}

void SecretField::changed(const QString &text)
{
    showingKept = !kept.isEmpty() && text == placeholder();
    if (showingKept)
        return;
    // Edited: the secret shown is gone, and of the placeholder typed into only what was typed counts.
    kept.clear();
    QString typed = text;
    typed.remove(QChar(placeholderChar));
    if (typed != text)
        field->setText(typed);
}
