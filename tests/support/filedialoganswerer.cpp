// SPDX-License-Identifier: Apache-2.0
#include "tests/support/filedialoganswerer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

// Polls the visible top-level widgets every 20 ms and answers each file dialog it finds. The timer
// also fires inside a modal dialog's own event loop, so the dialog is answered while the code that
// opened it is still blocked. Paths must therefore be queued with answerNext() before the dialog
// opens.
FileDialogAnswerer::FileDialogAnswerer(QObject *parent)
    : QObject(parent)
{
    connect(&pollTimer, &QTimer::timeout, this, &FileDialogAnswerer::answerOpenDialogs);
    pollTimer.start(20);
}

void FileDialogAnswerer::answerNext(const QString &path)
{
    paths.append(path);
}

int FileDialogAnswerer::seen() const
{
    return answered;
}

QStringList FileDialogAnswerer::folders() const
{
    return shown;
}

void FileDialogAnswerer::answerOpenDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog || !dialog->isVisible())
            continue;
        ++answered;
        // Noted before answering, since selecting a path may change the dialog's folder.
        shown << dialog->directory().absolutePath();
        if (paths.isEmpty()) {
            dialog->reject();
            continue;
        }
        // Typed into the file name field and confirmed, as a user does; accept() itself is not public.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(paths.takeFirst());
        else
            dialog->selectFile(paths.takeFirst());
        // Invoked by name, which reaches a slot whatever its C++ access.
        QMetaObject::invokeMethod(dialog, "accept");
    }
}
