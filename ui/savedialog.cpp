// SPDX-License-Identifier: Apache-2.0
#include "ui/savedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

// Asks for a file name, then asks itself whether to replace an existing regular file, with the
// framework's own question switched off. isSymLink() is needed because exists() and isFile()
// follow a link and would judge its target.
QString SaveDialog::fileName(QWidget *parent, const QString &caption, const QString &start, const QString &filter,
                             QString *selectedFilter)
{
    const QString path =
        QFileDialog::getSaveFileName(parent, caption, start, filter, selectedFilter, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return path;
    const QFileInfo target(path);
    // A link, FIFO, device or folder there is the writer's to refuse; nothing to ask.
    if (target.isSymLink() || !target.exists() || !target.isFile())
        return path;
    const auto answer = QMessageBox::question(
        parent, caption, tr("%1已存在。要替换它吗？").arg(QDir::toNativeSeparators(target.fileName())),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Declining gives the same empty string as cancelling, so callers need only one test.
    return answer == QMessageBox::Yes ? path : QString();
}
