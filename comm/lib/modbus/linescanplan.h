// SPDX-License-Identifier: Apache-2.0
#ifndef LINESCANPLAN_H
#define LINESCANPLAN_H

#include <QSerialPort>
#include <QString>
#include <QVector>

// What a scan of an RS-485 line tries, in order: line settings (rate, parity, stop bits, always 8 data bits),
// and at each setting every address of a list. A module fresh from the factory listens at 9600 8N1, so that
// setting comes first; a module someone changed is more likely set faster than slower, so the other rates a
// module takes follow from fast to slow, then the other parities and last two stop bits. The settings are the product
// of the three lists with the stop bits outermost and the rate innermost; custom lists keep the order given.
//
//     LineScanPlan plan;                              // 9600 8N1 first, addresses 1-247
//     QString error;
//     if (!plan.setAddresses(QStringLiteral("5-9,20"), &error)) ...
//     for (const LineScanPlan::Setting &s : plan.settings()) ...   // reopen the line at s, probe addresses()
class LineScanPlan
{
public:
    struct Setting
    {
        int baud = 9600;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;

        // "9600 8N1", "19200 8E1", "115200 8O2".
        QString text() const;
        bool operator==(const Setting &other) const;
    };

    static constexpr int defaultBaud = 9600;
    static constexpr int firstAddress = 1;
    // 0 is the broadcast address, which no module answers; 248 to 255 are reserved.
    static constexpr int lastAddress = 247;

    // The rates the connection dialog offers (cbxBaud of ui/dialogchoseconnport.ui), slowest first.
    static const QVector<int> &dialogBauds();
    // 9600, then the other rates a module's serial block takes (LineSettings::moduleBauds) from fast to slow.
    static QVector<int> defaultBauds();
    // None, then even (the parity Modbus names as the default), then odd.
    static QVector<QSerialPort::Parity> defaultParities();
    static QVector<QSerialPort::StopBits> defaultStopBits();

    // Lists as a user writes them, e.g. "19200,9600", "none,even", "1,2", "1-247", "1,17,200", "5-9,20".
    // Each returns false and says what is wrong in *error (English, naming the bad item), changing nothing.
    // Repeats are dropped; the first mention keeps its place.
    static bool parseBauds(const QString &text, QVector<int> *bauds, QString *error);
    static bool parseParities(const QString &text, QVector<QSerialPort::Parity> *parities, QString *error);
    static bool parseStopBits(const QString &text, QVector<QSerialPort::StopBits> *stopBits, QString *error);
    static bool parseAddresses(const QString &text, QVector<int> *addresses, QString *error);

    // The default plan: every setting of the default lists, addresses 1 to 247.
    LineScanPlan();

    // Replace one list by a parsed one; false and *error on a bad text, the plan unchanged.
    bool setBauds(const QString &text, QString *error);
    bool setParities(const QString &text, QString *error);
    bool setStopBits(const QString &text, QString *error);
    bool setAddresses(const QString &text, QString *error);

    // The settings in the order they are scanned.
    QVector<Setting> settings() const;
    const QVector<int> &addresses() const;
    // Probes of the whole plan: settings times addresses.
    int probeCount() const;

private:
    QVector<int> bauds;
    QVector<QSerialPort::Parity> parities;
    QVector<QSerialPort::StopBits> stopBits;
    QVector<int> addressList;
};

#endif // LINESCANPLAN_H
