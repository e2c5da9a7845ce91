// SPDX-License-Identifier: Apache-2.0
#ifndef SAVEDIALOG_H
#define SAVEDIALOG_H

#include <QCoreApplication>
#include <QString>

class QWidget;

// The file dialog of every "save as" of the window. The framework's dialog asks whether to replace whatever
// exists at the name chosen, a planted link or FIFO included, before the file writer (SafeFile) would refuse
// it; here only a regular file that the writer may replace is asked about, and anything else goes to the
// writer unasked, which refuses it with its message. Nothing is ever written through a link.
class SaveDialog
{
    Q_DECLARE_TR_FUNCTIONS(SaveDialog)

public:
    // The path chosen, or empty when the user cancelled (or declined to replace a file). selectedFilter as
    // QFileDialog::getSaveFileName takes it.
    static QString fileName(QWidget *parent, const QString &caption, const QString &start, const QString &filter,
                            QString *selectedFilter = nullptr);
};

#endif // SAVEDIALOG_H
