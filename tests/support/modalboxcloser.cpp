#include "tests/support/modalboxcloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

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

void ModalBoxCloser::clear()
{
    seen.clear();
}

void ModalBoxCloser::answerNextWith(const QString &buttonText)
{
    nextAnswer = buttonText;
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
        const QString answer = nextAnswer;
        nextAnswer.clear();
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            if (!answer.isEmpty() && button->text() == answer)
                chosen = button;
        }
        if (chosen)
            chosen->click();
        else if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }
}
