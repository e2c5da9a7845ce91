// SPDX-License-Identifier: Apache-2.0
#include "prj/fleet/resultsfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

const char *const fieldNames[] = { "uid", "model", "mac", "ip", "newIp", "status", "message", "error", "restart" };

QStringList fieldsOf(const ResultsFile::Row &row)
{
    return { row.uid, row.model, row.mac, row.ip, row.newIp, row.status, row.message, row.error, row.restart };
}

} // namespace

QString ResultsFile::csvField(const QString &text)
{
    // What begins a formula, the full-width forms included, and where a spreadsheet may begin a cell: the
    // file's separator, the one of locales that use the comma for decimals, a tab and a line break.
    static const QString formula = QStringLiteral("=+-@\uFF1D\uFF0B\uFF0D\uFF20");
    static const QString cellBreaks = QStringLiteral(",;\t\r\n");
    QString field;
    // A cell that begins with a tab or a carriage return is guarded as well, as it always was.
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('\t') || text.at(0) == QLatin1Char('\r')))
        field += QLatin1Char('\'');
    int cellStart = field.size();
    bool looking = true;
    for (const QChar c : text) {
        if (looking && !c.isSpace()) {
            // Whatever blanks come first: the apostrophe goes in front of them.
            if (formula.contains(c))
                field.insert(cellStart, QLatin1Char('\''));
            looking = false;
        }
        field += c;
        if (cellBreaks.contains(c)) {
            cellStart = field.size();
            looking = true;
        }
    }
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char(';')) || field.contains(QLatin1Char('"'))
        || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\t')))
        field = QLatin1Char('"') + field.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return field;
}

QByteArray ResultsFile::csv(const QList<Row> &rows)
{
    QStringList header;
    for (const char *name : fieldNames)
        header << QLatin1String(name);
    QString text = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const Row &row : rows) {
        QStringList fields;
        for (const QString &field : fieldsOf(row))
            fields << csvField(field);
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QByteArray ResultsFile::json(const QList<Row> &rows)
{
    QJsonArray results;
    for (const Row &row : rows) {
        QJsonObject entry;
        const QStringList fields = fieldsOf(row);
        for (int i = 0; i < fields.size(); ++i)
            entry.insert(QLatin1String(fieldNames[i]), fields.at(i));
        results.append(entry);
    }
    const QJsonObject file { { QStringLiteral("format"), QStringLiteral("confdev-batch-results") },
                             { QStringLiteral("version"), 1 },
                             { QStringLiteral("results"), results } };
    return QJsonDocument(file).toJson();
}
