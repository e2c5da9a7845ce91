// SPDX-License-Identifier: Apache-2.0
#include "prj/journal/journal.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/sitefile.h"
#include "prj/report/handoverreport.h"
#include "prj/report/reporthtml.h"
#include "report/reportpdf.h"
#include "tests/support/testprofiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// The three ids differ only in the last digit, so a check for one is never met by the text of
// another. UID_A and UID_B go into the shared journal in initTestCase. UID_C stays out of it,
// which gives siteNamesItsModules a module without a record.
const QString UID_A = QStringLiteral("3a0c1b2d4e5f60718293a4b5");
const QString UID_B = QStringLiteral("3a0c1b2d4e5f60718293a4b6");
const QString UID_C = QStringLiteral("3a0c1b2d4e5f60718293a4b7");
// Handed to each profile that readProfile makes, so the HTML test can search the finished report
// for it and fail if it turns up.
const QString PASSWORD = QStringLiteral("Hand0ver-Secret");

// A topic that is markup in HTML.
Profile readProfile(const QString &uid, quint64 mac)
{
    Profile p = TestProfiles::readModule(uid, mac, PASSWORD);
    // The angle brackets make escaping visible: the HTML test wants plant/&lt;line4&gt;/io and
    // rejects a raw <line4>.
    p.mqtt.pubTopic = QStringLiteral("plant/<line4>/io");
    return p;
}

// Lets pdftotext write to standard output ("-") and returns that as UTF-8 text. The result is
// empty when the program does not start or does not end within 60 seconds. The exit code is not
// looked at, so the caller has to treat empty text as a failure.
QString pdfText(const QString &pdf)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), { "-layout", pdf, "-" });
    if (!pdftotext.waitForStarted() || !pdftotext.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace

// The handover report of a site's journal as HTML and as PDF, in both languages.
class TestHandoverReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest calls this after each test function and after each data row, so no test starts with
    // the translator of the one before.
    void cleanup();
    void htmlHoldsModulesChangesFailuresAndConflicts();
    void siteNamesItsModules();
    void replacedModuleLeavesItsAddress();
    void englishReport();
    void pdfPrintsChinese_data();
    void pdfPrintsChinese();

private:
    // Without a site the report covers the whole shared journal; with one it is limited to the
    // modules the site names.
    HandoverReport report(const Site *site = nullptr);
    // Declared before the journal because members are destroyed in reverse order: the journal goes
    // first, then the folder that holds its database.
    QTemporaryDir dir;
    Journal journal;
    QTranslator english;
};

void TestHandoverReport::initTestCase()
{
    // Resources linked in from a static library are not registered by themselves. Without this
    // call the load below could find no translation file.
    Q_INIT_RESOURCE(confdev_translations);
    QVERIFY(english.load(QStringLiteral(":/translations/confdev_en.qm")));
    QString error;
    QVERIFY2(journal.open(dir.filePath("journal.sqlite"), &error), qPrintable(error));
    JournalRecord read;
    read.kind = JournalKind::Read;
    read.face = QStringLiteral("window");
    read.ok = true;
    read.uid = UID_A;
    read.after = readProfile(UID_A, 0x001234560001ull);
    QVERIFY(journal.record(read, nullptr, &error));
    // The second module holds the address the first one is given.
    read.uid = UID_B;
    read.after = readProfile(UID_B, 0x001234560002ull);
    ProfileCodec::ipFromText(QStringLiteral("192.168.1.50"), &read.after.eth.ip);
    QVERIFY(journal.record(read, nullptr, &error));

    // A write record carries just the block that was written, named in blocks, unlike the whole
    // profile of a read.
    JournalRecord write;
    write.kind = JournalKind::Write;
    write.face = QStringLiteral("cli write");
    write.uid = UID_A;
    write.model = QStringLiteral("QV-IOM-100");
    write.address = QStringLiteral("192.168.1.30");
    write.blocks = QStringList { "eth" };
    write.after.hasEth = true;
    write.after.eth = readProfile(UID_A, 0).eth;
    ProfileCodec::ipFromText(QStringLiteral("192.168.1.50"), &write.after.eth.ip);
    write.ok = write.verified = true;
    QVERIFY(journal.record(write, nullptr, &error));
    write.uid = UID_B;
    // Taken lowest byte first, 0x0101a8c0 is 192.168.1.1. Adding 2 to the top byte gives
    // 0x0301a8c0, which is 192.168.1.3.
    write.after.eth.gateway = 0x0101a8c0 + (2 << 24);
    // The second write is the failed one: it makes failed() 1 while verified() stays at 1 from the
    // first write.
    write.ok = write.verified = false;
    write.error = QStringLiteral("no answer after 8 sends");
    QVERIFY(journal.record(write, nullptr, &error));
}

void TestHandoverReport::cleanup()
{
    // Left installed, the English texts would break the tests that look for the Chinese ones.
    // Removing a translator that was not installed does no harm.
    QCoreApplication::removeTranslator(&english);
}

// When collecting fails, the reason goes to the test log and the report is returned as it stands,
// so it is the caller's comparisons that fail.
HandoverReport TestHandoverReport::report(const Site *site)
{
    HandoverReport made;
    QString error;
    if (!HandoverReport::collect(journal, site, site ? QStringLiteral("site-north.json") : QString(), QDateTime(),
                                 &made, &error))
        qWarning() << error;
    return made;
}

void TestHandoverReport::htmlHoldsModulesChangesFailuresAndConflicts()
{
    const HandoverReport made = report();
    QCOMPARE(made.modules.size(), 2);
    // Both modules count as configured although the write to the second one failed; verified and
    // failed tell the two apart.
    QCOMPARE(made.configured(), 2);
    QCOMPARE(made.verified(), 1);
    QCOMPARE(made.failed(), 1);
    // The reads that found the modules as known are no changes.
    QCOMPARE(made.modules.first().events.size(), 1);
    const QString html = ReportHtml::build(made);

    for (const QString &part : {
             UID_A,
             UID_B,

             QStringLiteral("<td>2</td><td>2</td><td>1</td><td>1</td>"),
             QStringLiteral("地址 192.168.1.50/255.255.255.0"),
             QStringLiteral("串口 MODBUS-RTU 9600 8N1<br>串口地址 1<br>CAN 500 kbit/s<br>CAN地址 1"),
             QStringLiteral(">3a0c1b2d4e5f60718293a4b5<br>QV-IOM-100<br>00:12:34:56:00:01</td>"),
             QStringLiteral("broker.example.com:1883 (通用)"),
             QStringLiteral("发布 plant/&lt;line4&gt;/io"),
             QStringLiteral("客户端ID line4-a"),
             QStringLiteral("eth.ip：192.168.1.30 → 192.168.1.50"),
             QStringLiteral("已验证"),
             QStringLiteral("命令行 write"),
             QStringLiteral("失败：no answer after 8 sends"),
             QStringLiteral("静态地址 192.168.1.50 同时配置给了 ") + UID_A + QStringLiteral("、") + UID_B,
         })
        QVERIFY2(html.contains(part), qPrintable(part));
    // One file with nothing to fetch, and no secret.
    for (const char *part : { "<script", "src=", "href=", "url(", "<link", "@import", "<img" })
        QVERIFY2(!html.contains(QLatin1String(part), Qt::CaseInsensitive), part);
    QVERIFY(!html.contains(PASSWORD));
    QVERIFY(!html.contains(QStringLiteral("<line4>")));
}

// The site's modules, a module it names that the journal never saw, and a module that differs from what the
// site gives it.
void TestHandoverReport::siteNamesItsModules()
{
    Site site;
    site.defaults.hasEth = true;
    site.defaults.eth = readProfile(UID_A, 0).eth;
    // The address the journaled write gave UID_A, so that module agrees with the site until dhcpEn
    // is changed below.
    ProfileCodec::ipFromText(QStringLiteral("192.168.1.50"), &site.defaults.eth.ip);
    site.modules.insert(UID_A, site.defaults);
    site.modules.insert(UID_C, site.defaults);
    const HandoverReport made = report(&site);
    // UID_A and UID_C, as the site names them. UID_B is in the journal but not in the site, so it
    // is left out.
    QCOMPARE(made.modules.size(), 2);
    QCOMPARE(made.modules.at(1).uid, UID_C);
    QVERIFY(!made.modules.at(1).known);
    QCOMPARE(made.conflicts, QStringList {});
    // Changes the site's side only. The journal still has dhcpEn false, so a report collected anew
    // must name the difference.
    site.modules[UID_A].eth.dhcpEn = 1;
    const QString html = ReportHtml::build(report(&site));
    QVERIFY(html.contains(QStringLiteral("<h1>交接报告：site-north.json</h1>")));
    QVERIFY(html.contains(UID_C + QStringLiteral("</td><td colspan=\"3\" class=\"muted\">没有记录的配置")));
    QVERIFY2(html.contains(UID_A + QStringLiteral(" 与站点文件不符：eth.dhcpEn 为 false，站点文件要求 true")),
             qPrintable(html));
}

// A failed module's static address passed to the module that replaced it: no conflict of the two, the failed one
// named as replaced. Should it answer again, it is back in service with that address, a conflict again.
void TestHandoverReport::replacedModuleLeavesItsAddress()
{
    // A journal of its own, because a replacement recorded in the shared one would change the
    // counts the other tests expect.
    Journal site;
    QString error;
    QVERIFY2(site.open(dir.filePath("replaced.sqlite"), &error), qPrintable(error));
    JournalRecord read;
    read.kind = JournalKind::Read;
    read.ok = true;
    read.uid = UID_A;
    read.after = readProfile(UID_A, 0x001234560001ull);
    QVERIFY(site.record(read, nullptr, &error));
    JournalRecord replace = read;
    replace.kind = JournalKind::Replace;
    replace.uid = UID_C;
    replace.replaces = UID_A;
    replace.after = readProfile(UID_C, 0x001234560003ull);
    replace.verified = true;
    QVERIFY(site.record(replace, nullptr, &error));
    const auto collected = [&site] {
        HandoverReport made;
        QString why;
        if (!HandoverReport::collect(site, nullptr, QString(), QDateTime(), &made, &why))
            qWarning() << why;
        return made;
    };
    HandoverReport made = collected();
    // The replaced module stays in the report; it only stops counting as a holder of its address.
    QCOMPARE(made.modules.size(), 2);
    QCOMPARE(made.conflicts, QStringList {});
    QVERIFY(ReportHtml::build(made).contains(QStringLiteral("<br>已由 ") + UID_C + QStringLiteral(" 替换</td>")));
    // The same read recorded once more now comes after the replacement, which is what puts UID_A
    // back in service.
    QVERIFY(site.record(read, nullptr, &error));
    made = collected();
    QCOMPARE(
        made.conflicts,
        QStringList { QStringLiteral("静态地址 192.168.1.30 同时配置给了 ") + UID_A + QStringLiteral("、") + UID_C });
}

void TestHandoverReport::englishReport()
{
    // Must come before the report is collected and built, since the texts are translated as they
    // are made.
    QCoreApplication::installTranslator(&english);
    const QString html = ReportHtml::build(report());
    for (const QString &part :
         { QStringLiteral("<h1>Handover report</h1>"), QStringLiteral("Address 192.168.1.50/255.255.255.0"),
           QStringLiteral("eth.ip: 192.168.1.30 → 192.168.1.50"), QStringLiteral("Failed: no answer after 8 sends") })
        QVERIFY2(html.contains(part), qPrintable(part));
    // Catches a caption left in Chinese beside the translated ones.
    QVERIFY(!html.contains(QStringLiteral("交接")));
}

void TestHandoverReport::pdfPrintsChinese_data()
{
    QTest::addColumn<bool>("inEnglish");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Chinese") << false << "交接报告";
    QTest::newRow("English") << true << "Handover report";
}

void TestHandoverReport::pdfPrintsChinese()
{
    QFETCH(bool, inEnglish);
    QFETCH(QString, caption);
    if (inEnglish)
        QCoreApplication::installTranslator(&english);
    // Both rows use this name, so the second writes over the PDF of the first.
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    QVERIFY2(ReportPdf::write(ReportHtml::build(report()), QStringLiteral("report"), path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    const QString text = pdfText(path);
    QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) reads the PDF");
    // Finding these as text shows that the characters can be read back out of the PDF, the Chinese
    // caption included, and are not merely drawn.
    for (const QString &part : { caption, UID_A, QStringLiteral("192.168.1.50"), QStringLiteral("192.168.1.30") })
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" in:\n") + text));
}

QTEST_MAIN(TestHandoverReport)
#include "tst_handoverreport.moc"
