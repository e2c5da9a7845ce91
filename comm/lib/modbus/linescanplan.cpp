// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/linescanplan.h"

#include "comm/lib/modbus/linesettings.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {
// The items of a comma-separated list, trimmed; false with *error when the list or an item is empty.
bool splitItems(const QString &text, QStringList *items, QString *error)
{
    // Splitting an empty text would give one empty item, so this case is caught first to get its
    // own message.
    if (text.trimmed().isEmpty()) {
        *error = QStringLiteral("the list is empty");
        return false;
    }
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &part : parts) {
        // A doubled or trailing comma, as in "5,,9" or "5,", is an error. items may then already
        // hold the earlier parts; the callers pass a local list and drop it.
        if (part.trimmed().isEmpty()) {
            *error = QStringLiteral("empty item in \"%1\"").arg(text);
            return false;
        }
        items->append(part.trimmed());
    }
    return true;
}

// Keeps the first mention in its place: 9600, 19200, 9600 becomes 9600, 19200. The order matters
// because it is the order of the scan.
template <typename T> void appendOnce(QVector<T> *list, T value)
{
    if (!list->contains(value))
        list->append(value);
}

QString joined(const QVector<int> &values)
{
    QStringList texts;
    for (int v : values)
        texts.append(QString::number(v));
    return texts.join(QStringLiteral(", "));
}

template <typename T> using Words = QVector<std::pair<QString, T>>;
const Words<QSerialPort::Parity> PARITY_WORDS = { { QStringLiteral("none"), QSerialPort::NoParity },
                                                  { QStringLiteral("even"), QSerialPort::EvenParity },
                                                  { QStringLiteral("odd"), QSerialPort::OddParity } };
const Words<QSerialPort::StopBits> STOP_BITS_WORDS = { { QStringLiteral("1"), QSerialPort::OneStop },
                                                       { QStringLiteral("2"), QSerialPort::TwoStop } };

// A list of words each naming a value, in any case; expected names them all for the error.
template <typename T>
bool parseWords(const QString &text, const Words<T> &words, const QString &expected, QVector<T> *values, QString *error)
{
    QStringList items;
    if (!splitItems(text, &items, error))
        return false;
    // Collected apart and handed over only at the end, so a bad item late in the list leaves the
    // caller's values as they were.
    QVector<T> result;
    for (const QString &item : qAsConst(items)) {
        const auto known = std::find_if(words.begin(), words.end(), [&item](const std::pair<QString, T> &w) {
            return w.first.compare(item, Qt::CaseInsensitive) == 0;
        });
        if (known == words.end()) {
            *error = QStringLiteral("\"%1\" is not %2").arg(item, expected);
            return false;
        }
        appendOnce(&result, known->second);
    }
    *values = result;
    return true;
}

// A decimal address, or -1 when the text holds something else or is too long to be one.
int addressValue(const QString &digits)
{
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : -1;
}
} // namespace

QString LineScanPlan::Setting::text() const
{
    // Goes through LineSettings so that a scan setting reads the same as an open line's settings.
    LineSettings line;
    line.baud = baud;
    line.parity = parity;
    line.stopBits = stopBits;
    return line.text();
}

bool LineScanPlan::Setting::operator==(const Setting &other) const
{
    return baud == other.baud && parity == other.parity && stopBits == other.stopBits;
}

const QVector<int> &LineScanPlan::dialogBauds()
{
    // Kept equal to the items of cbxBaud in ui/dialogchoseconnport.ui (tst_linescanplan compares them).
    return LineSettings::bauds();
}

QVector<int> LineScanPlan::defaultBauds()
{
    // A module's serial block cannot be set to the slowest rates a line may run at.
    QVector<int> bauds = { defaultBaud };
    // The module rates are stored rising, so walking them backwards gives 9600, 115200, 57600,
    // 38400, 19200, 4800, 2400; the second 9600 is dropped by appendOnce. Both iterators are from
    // the same list because moduleBauds returns a reference to one static vector.
    for (auto it = LineSettings::moduleBauds().crbegin(); it != LineSettings::moduleBauds().crend(); ++it)
        appendOnce(&bauds, *it);
    return bauds;
}

QVector<QSerialPort::Parity> LineScanPlan::defaultParities()
{
    return { QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity };
}

QVector<QSerialPort::StopBits> LineScanPlan::defaultStopBits()
{
    return { QSerialPort::OneStop, QSerialPort::TwoStop };
}

bool LineScanPlan::parseBauds(const QString &text, QVector<int> *bauds, QString *error)
{
    QStringList items;
    if (!splitItems(text, &items, error))
        return false;
    QVector<int> result;
    for (const QString &item : qAsConst(items)) {
        bool ok = false;
        const int baud = item.toInt(&ok);
        // The dialog's rates are wider than the default ones: 600 and 1200 are accepted here
        // although defaultBauds leaves them out.
        if (!ok || !dialogBauds().contains(baud)) {
            *error =
                QStringLiteral("\"%1\" is not a rate of the connection dialog (%2)").arg(item, joined(dialogBauds()));
            return false;
        }
        appendOnce(&result, baud);
    }
    *bauds = result;
    return true;
}

bool LineScanPlan::parseParities(const QString &text, QVector<QSerialPort::Parity> *parities, QString *error)
{
    return parseWords(text, PARITY_WORDS, QStringLiteral("none, odd or even"), parities, error);
}

bool LineScanPlan::parseStopBits(const QString &text, QVector<QSerialPort::StopBits> *stopBits, QString *error)
{
    return parseWords(text, STOP_BITS_WORDS, QStringLiteral("1 or 2"), stopBits, error);
}

bool LineScanPlan::parseAddresses(const QString &text, QVector<int> *addresses, QString *error)
{
    // Matched against a trimmed item, with spaces allowed around the dash, so "5 - 9" is a range.
    // Only digits are taken, so "-5" and "5-" do not match.
    static const QRegularExpression item(QStringLiteral("^([0-9]+)(?:\\s*-\\s*([0-9]+))?$"));
    QStringList items;
    if (!splitItems(text, &items, error))
        return false;
    QVector<int> result;
    for (const QString &part : qAsConst(items)) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch()) {
            *error = QStringLiteral("\"%1\" is not an address or a range such as 5-9").arg(part);
            return false;
        }
        // Checks both ends in one pass. The second is empty for a single address, and addressValue
        // gives -1 for an empty text, so it has to be skipped. A number too long for an int is
        // also -1 and is refused as out of range, just as 300 is.
        for (const QString &digits : { m.captured(1), m.captured(2) }) {
            const int value = addressValue(digits);
            if (!digits.isEmpty() && (value < firstAddress || value > lastAddress)) {
                *error = QStringLiteral("address %1 is outside %2-%3").arg(digits).arg(firstAddress).arg(lastAddress);
                return false;
            }
        }
        const int from = addressValue(m.captured(1));
        // A single address is a range of one: "17" gives 17 to 17.
        const int to = m.captured(2).isEmpty() ? from : addressValue(m.captured(2));
        if (from > to) {
            *error = QStringLiteral("range \"%1\" runs backwards").arg(part);
            return false;
        }
        // Both ends lie within 1 to 247 by now, which bounds the loop. Overlapping ranges merge:
        // "5-9,7-10" gives 5 to 10, each once.
        for (int a = from; a <= to; ++a)
            appendOnce(&result, a);
    }
    *addresses = result;
    return true;
}

LineScanPlan::LineScanPlan()
    : bauds(defaultBauds())
    , parities(defaultParities())
    , stopBits(defaultStopBits())
{
    for (int a = firstAddress; a <= lastAddress; ++a)
        addressList.append(a);
}

bool LineScanPlan::setBauds(const QString &text, QString *error)
{
    // The member can be passed directly because the parser writes to it only on success; the other
    // setters rely on the same.
    return parseBauds(text, &bauds, error);
}

bool LineScanPlan::setParities(const QString &text, QString *error)
{
    return parseParities(text, &parities, error);
}

bool LineScanPlan::setStopBits(const QString &text, QString *error)
{
    return parseStopBits(text, &stopBits, error);
}

bool LineScanPlan::setAddresses(const QString &text, QString *error)
{
    return parseAddresses(text, &addressList, error);
}

QVector<LineScanPlan::Setting> LineScanPlan::settings() const
{
    QVector<Setting> result;
    // The nesting sets the order of the scan. With the default lists the seven rates come first at
    // no parity and one stop bit, the eighth setting is 9600 8E1, and two stop bits start at the
    // twenty-second.
    for (QSerialPort::StopBits stop : stopBits) {
        for (QSerialPort::Parity parity : parities) {
            for (int baud : bauds)
                result.append({ baud, parity, stop });
        }
    }
    return result;
}

const QVector<int> &LineScanPlan::addresses() const
{
    return addressList;
}

int LineScanPlan::probeCount() const
{
    // Must stay in step with the loops of settings. The default plan has 7 rates, 3 parities and 2
    // stop bits, so 42 settings, and with 247 addresses 10374 probes.
    return int(bauds.size() * parities.size() * stopBits.size() * addressList.size());
}
