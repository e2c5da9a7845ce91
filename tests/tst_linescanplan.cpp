// SPDX-License-Identifier: Apache-2.0
#include "comm/lib/modbus/linescanplan.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Both ends are inclusive: range(1, 247) gives 247 values. When from is greater than to, the loop
// never runs and the result is empty.
QVector<int> range(int from, int to)
{
    QVector<int> values;
    for (int v = from; v <= to; ++v)
        values.append(v);
    return values;
}

// Keeps the plan's order, so comparing two of these lists checks the sequence of settings as well
// as their content.
QStringList texts(const QVector<LineScanPlan::Setting> &settings)
{
    QStringList result;
    for (const LineScanPlan::Setting &s : settings)
        result.append(s.text());
    return result;
}
} // namespace

// Checks the order and content of a scan plan: which line settings it tries, which addresses it
// probes, and how lists typed as text replace the defaults. Qt Test feeds the rows of each _data
// slot to the slot of the same name, one call per row. Each call builds its own plan, so a list
// set in one row cannot leak into the next.
class TestLineScanPlan : public QObject
{
    Q_OBJECT

private slots:
    void defaultOrder_data();
    void defaultOrder();
    void dialogRatesAreTheFormsOwn();
    void customLists_data();
    void customLists();
    void addresses_data();
    void addresses();
};

void TestLineScanPlan::defaultOrder_data()
{
    // Position in the flat list. With 7 rates innermost, then 3 parities, then 2 stop bits, it is
    // stop * 21 + parity * 7 + rate, each counted from 0.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("setting");

    // Factory setting first, then the other rates a module takes from fast to slow: 600 and 1200 bit/s, which its
    // serial block cannot be set to, only when asked for.
    QTest::newRow("factory setting first") << 0 << "9600 8N1";
    QTest::newRow("then the fastest rate") << 1 << "115200 8N1";
    QTest::newRow("then the next slower") << 2 << "57600 8N1";
    QTest::newRow("19200 after 38400") << 4 << "19200 8N1";
    QTest::newRow("4800 after 19200") << 5 << "4800 8N1";
    QTest::newRow("slowest rate ends no parity") << 6 << "2400 8N1";
    // The other parities, each again from 9600.
    QTest::newRow("even parity next") << 7 << "9600 8E1";
    // Rate 4 of the second parity block: 7 + 4 = 11.
    QTest::newRow("19200 8E1") << 11 << "19200 8E1";
    // The third parity block starts after two blocks of 7 rates.
    QTest::newRow("odd parity after even") << 14 << "9600 8O1";
    // Two stop bits last, with every parity again.
    QTest::newRow("two stop bits last") << 21 << "9600 8N2";
    // The last index: 21 + 2 * 7 + 6 = 41, so the list holds 42 settings.
    QTest::newRow("last setting") << 41 << "2400 8O2";
}

void TestLineScanPlan::defaultOrder()
{
    QFETCH(int, index);
    QFETCH(QString, setting);
    const LineScanPlan plan;
    const QVector<LineScanPlan::Setting> settings = plan.settings();
    // 7 rates, 3 parities, 2 stop bits, each setting once.
    QCOMPARE(settings.size(), 42);
    const QStringList all = texts(settings);
    // The size alone would still be 42 if one setting stood in for another; the set shrinks on a
    // repeat.
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 42);
    QCOMPARE(settings.at(index).text(), setting);
    QCOMPARE(plan.addresses(), range(1, 247));
    // Each setting is tried with each address, so the default plan makes 42 * 247 = 10374 probes.
    QCOMPARE(plan.probeCount(), 42 * 247);
}

// The plan offers what the connection dialog offers; until both read one constant, they are compared here.
void TestLineScanPlan::dialogRatesAreTheFormsOwn()
{
    // The form is read as text from the source tree, whose path is compiled in through
    // CONFDEV_SOURCE_DIR. The test therefore needs the sources at that place when it runs.
    QFile form(QStringLiteral(CONFDEV_SOURCE_DIR "/ui/dialogchoseconnport.ui"));
    QVERIFY(form.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(form.readAll());
    const int start = xml.indexOf(QStringLiteral("name=\"cbxBaud\""));
    // indexOf returns -1 when the combo box is missing or renamed, which must fail here rather
    // than give a wrong slice.
    QVERIFY(start > 0);
    // Cuts the text at the first closing widget tag after the name, so items of later widgets
    // cannot be counted as rates.
    const QString combo = xml.mid(start, xml.indexOf(QStringLiteral("</widget>"), start) - start);
    QVector<int> rates;
    // Matches come in document order, so the comparison below also fails when the same rates are
    // listed in another order. An item whose text is not digits only is skipped.
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<item>\\s*<property name=\"text\">\\s*<string>([0-9]+)</string>"))
            .globalMatch(combo);
    while (it.hasNext())
        rates.append(it.next().captured(1).toInt());
    QCOMPARE(rates, LineScanPlan::dialogBauds());
}

void TestLineScanPlan::customLists_data()
{
    QTest::addColumn<QString>("bauds");
    QTest::addColumn<QString>("parities");
    QTest::addColumn<QString>("stopBits");
    // The plan's settings afterwards; empty where the rate list is refused and the default plan stays.
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("error");

    // Stop bits outermost, rates innermost, each list in the order given.
    QTest::newRow("two rates, two parities")
        << "19200,9600"
        << "even,none"
        << "1" << QStringList { "19200 8E1", "9600 8E1", "19200 8N1", "9600 8N1" } << QString();
    QTest::newRow("one setting") << "19200"
                                 << "even"
                                 << "1" << QStringList { "19200 8E1" } << QString();
    QTest::newRow("two stop bits first") << "9600"
                                         << "none"
                                         << "2,1" << QStringList { "9600 8N2", "9600 8N1" } << QString();
    // Blanks around items and letter case do not matter. 600 is accepted here although the default
    // plan leaves it out.
    QTest::newRow("spaces and capitals") << " 115200 , 600 "
                                         << "ODD"
                                         << " 2" << QStringList { "115200 8O2", "600 8O2" } << QString();
    // A repeated item keeps its first place, so 9600 stays ahead of 19200.
    QTest::newRow("repeats dropped") << "9600,19200,9600"
                                     << "none,none"
                                     << "1,1" << QStringList { "9600 8N1", "19200 8N1" } << QString();
    QTest::newRow("rate the dialog lacks")
        << "14400"
        << "none"
        << "1" << QStringList()
        << "\"14400\" is not a rate of the connection dialog (600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, "
           "115200)";
    QTest::newRow("rate that is no number")
        << "fast"
        << "none"
        << "1" << QStringList()
        << "\"fast\" is not a rate of the connection dialog (600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, "
           "115200)";
    QTest::newRow("empty rate list") << ""
                                     << "none"
                                     << "1" << QStringList() << "the list is empty";
    // The trailing comma makes a second, empty item. The whole list is refused, including the
    // valid 9600 before it.
    QTest::newRow("empty item") << "9600,"
                                << "none"
                                << "1" << QStringList() << "empty item in \"9600,\"";
    // The rate list is already taken when the parity list fails, and the stop bits are then not
    // set at all. One rate with the default 3 parities and 2 stop bits leaves 6 settings.
    QTest::newRow("unknown parity") << "9600"
                                    << "none,mark"
                                    << "1" << QStringList { "9600 8N1", "9600 8E1", "9600 8O1",
                                                            "9600 8N2", "9600 8E2", "9600 8O2" }
                                    << "\"mark\" is not none, odd or even";
    // Rate and parity are taken and only the stop bits keep their default, which leaves 2
    // settings.
    QTest::newRow("one and a half stop bits")
        << "9600"
        << "none"
        << "1.5" << QStringList { "9600 8N1", "9600 8N2" } << "\"1.5\" is not 1 or 2";
}

void TestLineScanPlan::customLists()
{
    QFETCH(QString, bauds);
    QFETCH(QString, parities);
    QFETCH(QString, stopBits);
    QFETCH(QStringList, settings);
    QFETCH(QString, error);
    LineScanPlan plan;
    QString why;
    // The && chain stops at the first refused list, so why holds that list's message and the later
    // setters are not called. The expected settings of the error rows depend on this order.
    const bool ok = plan.setBauds(bauds, &why) && plan.setParities(parities, &why) && plan.setStopBits(stopBits, &why);
    QCOMPARE(why, error);
    // A row without an error text expects all three setters to succeed.
    QCOMPARE(ok, error.isEmpty());
    // A bad list changes nothing: the lists before it are taken, the plan keeps its own for the rest.
    QCOMPARE(texts(plan.settings()), settings.isEmpty() ? texts(LineScanPlan().settings()) : settings);
}

void TestLineScanPlan::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<int>>("addresses");
    QTest::addColumn<QString>("error");

    QTest::newRow("whole range") << "1-247" << range(1, 247) << QString();
    QTest::newRow("list") << "1,17,200" << QVector<int> { 1, 17, 200 } << QString();
    QTest::newRow("range and address") << "5-9,20" << QVector<int> { 5, 6, 7, 8, 9, 20 } << QString();
    QTest::newRow("one address") << "17" << QVector<int> { 17 } << QString();
    QTest::newRow("range of one") << "17-17" << QVector<int> { 17 } << QString();
    // Blanks are allowed around the dash as well as the comma. The addresses stay in the order
    // typed: 1 comes after 7.
    QTest::newRow("spaces") << " 5 - 7 , 1 " << QVector<int> { 5, 6, 7, 1 } << QString();
    // 7 already came with 5-9, so its second mention adds nothing.
    QTest::newRow("overlap keeps first place") << "5-9,7,1" << QVector<int> { 5, 6, 7, 8, 9, 1 } << QString();
    QTest::newRow("broadcast address") << "0" << QVector<int>() << "address 0 is outside 1-247";
    QTest::newRow("reserved address") << "248" << QVector<int>() << "address 248 is outside 1-247";
    // The message names the end that is out of range, 300, and the valid part from 200 to 247 is
    // not kept.
    QTest::newRow("range past the end") << "200-300" << QVector<int>() << "address 300 is outside 1-247";
    // Too large for a 32-bit int, yet the message must repeat the digits as typed.
    QTest::newRow("number too long") << "99999999999" << QVector<int>() << "address 99999999999 is outside 1-247";
    QTest::newRow("backwards") << "9-5" << QVector<int>() << "range \"9-5\" runs backwards";
    QTest::newRow("open range") << "5-" << QVector<int>() << "\"5-\" is not an address or a range such as 5-9";
    // A leading dash is read as a range without a start, not as a number below 1, so the message
    // differs from the one for 0.
    QTest::newRow("negative") << "-5" << QVector<int>() << "\"-5\" is not an address or a range such as 5-9";
    QTest::newRow("hexadecimal") << "0x11" << QVector<int>() << "\"0x11\" is not an address or a range such as 5-9";
    QTest::newRow("empty item") << "1,,2" << QVector<int>() << "empty item in \"1,,2\"";
    QTest::newRow("empty") << " " << QVector<int>() << "the list is empty";
}

void TestLineScanPlan::addresses()
{
    QFETCH(QString, text);
    QFETCH(QVector<int>, addresses);
    QFETCH(QString, error);
    LineScanPlan plan;
    QString why;
    // The return value and the message must agree: true goes with an empty why, false with a
    // reason.
    QCOMPARE(plan.setAddresses(text, &why), error.isEmpty());
    QCOMPARE(why, error);
    // A bad text leaves the default range.
    QCOMPARE(plan.addresses(), error.isEmpty() ? addresses : range(1, 247));
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestLineScanPlan)
#include "tst_linescanplan.moc"
