// SPDX-License-Identifier: Apache-2.0
#ifndef WINDOWDIALOGS_H
#define WINDOWDIALOGS_H

#include <QObject>
#include <QString>

class DeviceList;
class DeviceSession;
class FormPages;
class ProfileTransfer;
class QWidget;
struct Profile;

// The window's dialogs over its modules: a module's profile exported and a profile file imported, the batch
// dialog over the window's table and form, and the serial line scan. Each works through the session; the
// window is told what to show afterwards.
class WindowDialogs : public QObject
{
    Q_OBJECT
public:
    WindowDialogs(DeviceSession *session, DeviceList *list, const FormPages *pages, QWidget *window);

    void exportProfile(const QString &mcuUid);
    bool importProfile(Profile *profile);
    // Over Ethernet, with modules listed.
    void openBatch();
    // The window has asked about unwritten changes: the scan closes the open link first.
    void openSerialScan(const QString &portName);

signals:
    void hint(const QString &text);
    // A batch run is over: the form is to show what the registry holds now.
    void batchFinished();
    // A scan is about to open its line, and has ended (the link open on the line when it found modules).
    void scanStarting();
    void scanFinished();

private:
    DeviceSession *session;
    DeviceList *list;
    const FormPages *pages;
    QWidget *window;
    ProfileTransfer *transfer;
};

#endif // WINDOWDIALOGS_H
