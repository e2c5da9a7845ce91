// SPDX-License-Identifier: Apache-2.0
#ifndef SESSIONREPORT_H
#define SESSIONREPORT_H

#include "prj/device/deviceblocks.h"
#include "prj/modbus/virmbfunction.h"

#include <QObject>
#include <QString>
#include <QStringList>

class DeviceSession;
class QPlainTextEdit;
class QStatusBar;
class QWidget;

// What the window says of the session's reads and searches: the hint box's lines (each naming its module), the
// status bar's progress, and the boxes of failures the session deems worth telling. The window decides which
// module the form shows; this class only tells.
class SessionReport : public QObject
{
    Q_OBJECT
public:
    SessionReport(DeviceSession *session, QPlainTextEdit *hints, QStatusBar *status, QWidget *window);

    void append(const QString &text);
    // Drops the lines held for the end of the read under way (a search begins, the link closes).
    void forget();

signals:
    // A failure is about to be told in a box.
    void failureTold();

private:
    void moduleUpdated(const QString &mcuUid, quint32 blocks);
    void progress(int done, int total);
    void searchFinished(int count);
    void failure(DeviceBlocks::Id block, int err, VirMbFunction::EFUNC func, bool refused);
    QString nameOf(const QString &mcuUid) const;

    DeviceSession *session;
    QPlainTextEdit *hints;
    QStatusBar *status;
    QWidget *window;
    // Hint lines that wait for the end of the read under way.
    QStringList held;
};

#endif // SESSIONREPORT_H
