// SPDX-License-Identifier: Apache-2.0
#include "tests/support/modalboxcloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

// Answers message boxes that would otherwise block a test, and records each one's title and text.
// A timer polls every 20 ms; it still fires while a box runs its own event loop.
ModalBoxCloser::ModalBoxCloser(QObject *parent)
    : QObject(parent)
{
    connect(&pollTimer, &QTimer::timeout, this, &ModalBoxCloser::closeOpenBoxes);
    pollTimer.start(20);
}

QStringList ModalBoxCloser::boxes() const
{
    return seen;
}

void ModalBoxCloser::answerNext(QMessageBox::StandardButton button)
{
    answers.append(button);
}

void ModalBoxCloser::clear()
{
    seen.clear();
}

QString ModalBoxCloser::entry(const QString &title, const QString &text)
{
    return title + QStringLiteral(" | ") + text;
}

void ModalBoxCloser::closeOpenBoxes()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || !box->isVisible())
            continue;
        seen.append(entry(box->windowTitle(), box->text()));
        // An answer stays queued until a box with that button appears; until then boxes get the
        // default treatment.
        if (!answers.isEmpty() && box->button(answers.first())) {
            box->button(answers.takeFirst())->click();
            continue;
        }
        // Without an Ok button the box is rejected, so it closes either way.
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }
}
