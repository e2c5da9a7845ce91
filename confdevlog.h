// SPDX-License-Identifier: Apache-2.0
#ifndef CONFDEVLOG_H
#define CONFDEVLOG_H

#include <QLoggingCategory>
#include <QString>

// The process-wide category named "log" through which every component logs.
const QLoggingCategory &logCategory();

// Chooses file or console mode from the marker file; called once, before the application object exists.
void initLog();

// Appends one line per message to logFilePath; installed only in file mode.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

// Fixed at static initialisation from the start time; tests may point them elsewhere before logging.
extern QString logDirPath;
extern QString logFilePath;

// The last 20 characters of a source path, the third item of every log statement.
QString logSourceTail(const char *path);

// The fixed statement form: tag, ",", path tail, ",", line, ",", an empty item, then the message items.
// The stream is only built when the level is enabled.
#define CDLOG_INFO(tag)                                                                    \
    qCInfo(logCategory) << tag << "," << logSourceTail(__FILE__) << "," << __LINE__ << "," \
                        << ""
#define CDLOG_WARN(tag)                                                                       \
    qCWarning(logCategory) << tag << "," << logSourceTail(__FILE__) << "," << __LINE__ << "," \
                           << ""
// Debug messages of the components take the same form.
#define CDLOG_DEBUG(tag)                                                                    \
    qCDebug(logCategory) << tag << "," << logSourceTail(__FILE__) << "," << __LINE__ << "," \
                         << ""
// The same form without the empty item, for the statements that have none.
#define CDLOG_INFO_BARE(tag) qCInfo(logCategory) << tag << "," << logSourceTail(__FILE__) << "," << __LINE__ << ","
#define CDLOG_WARN_BARE(tag) qCWarning(logCategory) << tag << "," << logSourceTail(__FILE__) << "," << __LINE__ << ","

#endif // CONFDEVLOG_H
