// SPDX-License-Identifier: Apache-2.0
#include "confdevlog.h"

#include "platform/safefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The tool was first written for a Windows PC whose log drive was "f:"; here the same directory
// name lives under the user's home directory.
QString defaultLogDirPath()
{
    return QDir::homePath() + QStringLiteral("/log/Quillmere");
}

QString levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug:");
    case QtWarningMsg:
        return QStringLiteral("Warning:");
    case QtCriticalMsg:
        return QStringLiteral("Critical:");
    case QtFatalMsg:
        return QStringLiteral("Fatal:");
    case QtInfoMsg:
        return QStringLiteral("Info:");
    }
    return QStringLiteral("other Debug.(%1):").arg(static_cast<int>(type));
}

// The framework's own output, where messages raised inside the handler go instead of re-entering it.
QtMessageHandler defaultHandler = nullptr;
thread_local bool insideHandler = false;

} // namespace

QString logDirPath = defaultLogDirPath();
QString logFilePath = logDirPath + QStringLiteral("/QDebug")
    + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + QStringLiteral("-log.csv");

const QLoggingCategory &logCategory()
{
    static const QLoggingCategory category("log");
    return category;
}

QString logSourceTail(const char *path)
{
    return QString::fromUtf8(path).right(20);
}

void initLog()
{
    const bool asked = QFile::exists(logDirPath + QStringLiteral("/1"));
    // The folder is the user's own, not a link to somewhere else.
    QString error;
    if (asked && SafeFile::checkFolder(logDirPath, false, &error)) {
        qDebug("use file debug log.");
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.mime.debug=true"));
        defaultHandler = qInstallMessageHandler(logMessageHandler);
    } else {
        if (asked)
            qWarning("no file debug log: %s", qPrintable(error));
        qDebug("use console debug log.");
    }
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (insideHandler) {
        // The handler's mutex is not recursive: a message from a failed write inside it goes straight out.
        if (defaultHandler)
            defaultHandler(type, context, msg);
        return;
    }
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    insideHandler = true;

    const QString contextText = QStringLiteral("File:(%1)\t,Line:(%2)")
                                    .arg(QString::fromUtf8(context.file ? context.file : ""))
                                    .arg(context.line);
    const QString timeText = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    const QString line =
        QStringLiteral("%1,\t%2,\t%3,\t%4").arg(levelWord(type)).arg(contextText).arg(timeText).arg(msg);

    // The name is predictable, so whatever another user may have put there is left alone: a link is not
    // followed, a FIFO does not block, and only a regular file of this user's own is appended to.
    QString error;
    static bool failureTold = false;
    if (!SafeFile::append(logFilePath, (line + QStringLiteral("\r\n")).toUtf8(), &error) && !failureTold
        && defaultHandler) {
        failureTold = true;
        defaultHandler(QtWarningMsg, context, QStringLiteral("log lines not written: %1").arg(error));
    }
    insideHandler = false;
}
