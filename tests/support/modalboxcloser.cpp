#include "tests/support/modalboxcloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QtTest>

ModalBoxCloser::ModalBoxCloser(QObject *parent)
    : QObject(parent)
{
    connect(&pollTimer, &QTimer::timeout, this, &ModalBoxCloser::closeOpenBoxes);
    pollTimer.start(20);
}

QList<ModalBoxCloser::Box> ModalBoxCloser::boxes() const
{
    return seen;
}

QStringList ModalBoxCloser::texts() const
{
    QStringList list;
    for (const Box &box : seen)
        list << box.text;
    return list;
}

void ModalBoxCloser::clear()
{
    seen.clear();
}

void ModalBoxCloser::closeOpenBoxes()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || !box->isVisible())
            continue;
        seen.append({ box->windowTitle(), box->text() });
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }
}

char *toString(const ModalBoxCloser::Box &box)
{
    return QTest::toString(box.title + QStringLiteral(" / ") + box.text);
}
