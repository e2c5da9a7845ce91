// SPDX-License-Identifier: Apache-2.0
#ifndef MODALBOXCLOSER_H
#define MODALBOXCLOSER_H

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Closes every message box the application opens, whenever it opens (the window's boxes run nested
// event loops and may appear while the test waits for something else), and remembers what each said.
//
//     ModalBoxCloser boxes;
//     button->click();
//     QTRY_COMPARE(boxes.boxes(), QStringList { ModalBoxCloser::entry("错误", "当前设备信息为空。") });
class ModalBoxCloser : public QObject
{
    Q_OBJECT
public:
    explicit ModalBoxCloser(QObject *parent = nullptr);

    // One entry per box closed so far, oldest first, in the form of entry().
    QStringList boxes() const;
    void clear();
    // The next box that offers this button is answered with it instead of OK or Escape.
    void answerNext(QMessageBox::StandardButton button);

    static QString entry(const QString &title, const QString &text);

private:
    void closeOpenBoxes();

    QTimer pollTimer;
    QStringList seen;
    QList<QMessageBox::StandardButton> answers;
};

#endif // MODALBOXCLOSER_H
