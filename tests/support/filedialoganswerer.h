// SPDX-License-Identifier: Apache-2.0
#ifndef FILEDIALOGANSWERER_H
#define FILEDIALOGANSWERER_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Answers the application's file dialogs the way a user types a path and confirms: each dialog that
// opens takes the next queued path, or is cancelled when none is left.
class FileDialogAnswerer : public QObject
{
    Q_OBJECT
public:
    explicit FileDialogAnswerer(QObject *parent = nullptr);

    void answerNext(const QString &path);
    // How many dialogs were answered or cancelled so far.
    int seen() const;
    // The folder each of them showed when it opened, oldest first.
    QStringList folders() const;

private:
    void answerOpenDialogs();

    QTimer pollTimer;
    QStringList paths;
    QStringList shown;
    int answered = 0;
};

#endif // FILEDIALOGANSWERER_H
