// SPDX-License-Identifier: Apache-2.0
#include "tests/support/layoutcheck.h"
#include "tests/support/testwidgets.h"
#include "ui/batchtableproxy.h"
#include "ui/confdevui.h"
#include "ui/devicetablemodel.h"
#include "ui/dialogbatchconf.h"
#include "ui/dialogchoseconnport.h"
#include "ui/fleetfailuretext.h"
#include "ui/uilanguage.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cstring>

// The session lets a test put an entry into its registry, as a search's reads do, without a segment.
struct RegistryFeeder
{
    static void take(DeviceSession *session, const DEV_INFO &info)
    {
        // The module's own readBlocks are passed as the blocks to merge, so a test has to call
        // markBlock() for each block it fills in before handing the module over.
        session->mergeInfo(info, info.readBlocks);
    }
};

// Lets a Failure be held in a QVariant, which the data column and QFETCH of fleetFailureTexts
// need. It has to stand outside any namespace and before that use.
Q_DECLARE_METATYPE(FleetEngine::Failure)

// The English translation is complete, the language follows the locale and --lang, and Qt's own buttons
// speak the window's language.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void everySourceTextTranslated();
    void languageForLocale_data();
    void languageForLocale();
    void standardButtonsFollowLanguage_data();
    void standardButtonsFollowLanguage();
    void startUpLanguage_data();
    void startUpLanguage();
    void unknownLanguageRefused_data();
    void unknownLanguageRefused();
    void batchDialogFits_data();
    void batchDialogFits();
    void englishCaptionsAreEnglish();
    void fleetFailureTexts_data();
    void fleetFailureTexts();
};

void TestTranslations::cleanup()
{
    // The installed language outlasts a test, and several tests switch to English. Going back to
    // Chinese gives the next one the same start, also after a failed check has left a test early.
    UiLanguage::install(QStringLiteral("zh"));
}

// lupdate over the sources, into a copy of the translation: every text it finds must already be translated.
void TestTranslations::everySourceTextTranslated()
{
    QTemporaryDir dir;
    // lupdate rewrites the file it is given, so it gets a copy and the source tree stays
    // untouched; the directory disappears with the test.
    const QString copy = dir.filePath("confdev_en.ts");
    QVERIFY(QFile::copy(QStringLiteral(CONFDEV_SOURCE_DIR "/translations/confdev_en.ts"), copy));
    QProcess lupdate;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool's path is fixed when the test is built and reaches the script through this
    // variable; the rest of the environment is passed on unchanged.
    env.insert("LUPDATE", CONFDEV_LUPDATE_PATH);
    lupdate.setProcessEnvironment(env);
    // Error output joins the normal output, so the readAll() in the failure message below shows
    // both.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(CONFDEV_SOURCE_DIR "/scripts/lupdate.sh"), { copy });
    // Also false when the script can't be started at all, not only after the two minutes.
    QVERIFY(lupdate.waitForFinished(120000));
    // The exit code means something only after a normal exit, so both are checked.
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, lupdate.readAll().constData());

    QFile ts(copy);
    QVERIFY(ts.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&ts);
    QStringList untranslated;
    // These hold the latest values read. A .ts file gives the context's name before its messages
    // and the source before its translation, so both belong to the translation being looked at.
    QString context, source;
    int messages = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
            ++messages;
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute is read first because readElementText() moves the reader on to the
            // closing tag. A translation that is empty without being marked unfinished counts as
            // missing too.
            const bool unfinished = xml.attributes().value("type") == QLatin1String("unfinished");
            if (unfinished || xml.readElementText().isEmpty())
                untranslated << context + ": " + source;
        }
    }
    // A parse error also ends the loop above, so without this check a broken file would pass with
    // whatever had been read up to there.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // An empty list of untranslated texts proves nothing if hardly any messages were found; this
    // catches a run that looked at the wrong sources or none.
    QVERIFY(messages > 100);
    QVERIFY2(untranslated.isEmpty(),
             qPrintable("scripts/lupdate.sh finds texts without translation:\n" + untranslated.join('\n')));
}

void TestTranslations::languageForLocale_data()
{
    // Chinese is both the language of any Chinese locale and the fallback when the locale names no
    // language (C, POSIX or empty). A locale naming another language gets English, as German
    // shows.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");

    QTest::newRow("Simplified Chinese") << "zh-CN"
                                        << "zh";
    QTest::newRow("Traditional Chinese") << "zh-TW"
                                         << "zh";
    QTest::newRow("C locale") << "C"
                              << "zh";
    QTest::newRow("POSIX locale") << "POSIX"
                                  << "zh";
    QTest::newRow("no locale") << ""
                               << "zh";
    QTest::newRow("US English") << "en-US"
                                << "en";
    QTest::newRow("German") << "de-DE"
                            << "en";
}

void TestTranslations::languageForLocale()
{
    QFETCH(QString, locale);
    // QTEST compares with the value of the named column in the current data row.
    QTEST(UiLanguage::forLocale(locale), "language");
}

void TestTranslations::standardButtonsFollowLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");

    QTest::newRow("Chinese") << "zh"
                             << "确定"
                             << "取消";
    QTest::newRow("English") << "en"
                             << "OK"
                             << "Cancel";
}

void TestTranslations::standardButtonsFollowLanguage()
{
    QFETCH(QString, language);
    // Installed before the box is built, so the test looks at texts made in this language and
    // doesn't rely on an existing box changing over.
    QVERIFY(UiLanguage::install(language));

    // The box is never shown; its buttons exist with their texts from construction.
    QMessageBox box(QMessageBox::Warning, "t", "x", QMessageBox::Ok | QMessageBox::Cancel);
    // Mnemonic markers are no part of what the user reads.
    QTEST(box.button(QMessageBox::Ok)->text().remove('&'), "ok");
    QTEST(box.button(QMessageBox::Cancel)->text().remove('&'), "cancel");
}

void TestTranslations::startUpLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("args");
    // Only the beginning of the title is compared, the button's caption as a whole.
    QTest::addColumn<QString>("titleStart");
    QTest::addColumn<QString>("button");

    // Both titles contain the version, so they have to be changed together with it. The trailing
    // space ends the compared part; what follows it in the title is left open.
    const QString zhTitle = QStringLiteral("通信配置工具 V3.041 ");
    const QString enTitle = QStringLiteral("Communication Configuration Tool V3.041 ");
    QTest::newRow("C locale") << "C" << QStringList() << zhTitle << "选择连接接口";
    QTest::newRow("Chinese locale") << "zh_CN.UTF-8" << QStringList() << zhTitle << "选择连接接口";
    QTest::newRow("German locale") << "de_DE.UTF-8" << QStringList() << enTitle << "Choose interface";
    // The option has to win over the locale, and both spellings are covered: the value as an
    // argument of its own here, joined with "=" in the next row.
    QTest::newRow("--lang en over Chinese")
        << "zh_CN.UTF-8" << QStringList { "--lang", "en" } << enTitle << "Choose interface";
    QTest::newRow("--lang=zh over English")
        << "en_US.UTF-8" << QStringList { "--lang=zh" } << zhTitle << "选择连接接口";
}

// Runs the real start-up under a locale with args; the probe prints the window's title and first button.
static QStringList runProbe(const QString &locale, const QStringList &args, int *exitCode, QByteArray *errors)
{
    // An empty home for the probe, so files kept in the home of whoever runs the test don't
    // influence the outcome; it is removed on return.
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables take precedence over LANG for messages. If one were inherited, the row's
    // locale would have no effect.
    for (const char *var : { "LC_ALL", "LC_MESSAGES", "LANGUAGE" })
        env.remove(var);
    env.insert("LANG", locale);
    env.insert("HOME", home.path());
    // No display is needed, and the screen size is known, which the "fits" check in
    // startUpLanguage depends on.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CONFDEV_TITLEPROBE_PATH), args);
    // A probe that hangs is killed and waited for, so that no running process is left when p is
    // destroyed. A crash or a kill is reported as -1, which no test here accepts.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    *errors = p.readAllStandardError();
    // Splitting empty output still gives one empty string, so a silent probe yields a list of size
    // 1, not 0.
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n');
}

void TestTranslations::startUpLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, args);
    QFETCH(QString, titleStart);

    int exitCode = -1;
    QByteArray errors;
    const QStringList lines = runProbe(locale, args, &exitCode, &errors);
    // The line count is checked before at(0) to at(2) are used; the probe's error output becomes
    // the message.
    QVERIFY2(exitCode == 0 && lines.size() >= 3, errors.constData());
    QVERIFY2(lines.at(0).startsWith(titleStart), qPrintable(lines.at(0)));
    QTEST(lines.at(1), "button");
    // The offscreen screen (800 x 600) is smaller than the window's first size.
    QCOMPARE(lines.at(2), QStringLiteral("fits"));
}

void TestTranslations::unknownLanguageRefused_data()
{
    // The second column is what the error output has to mention, so that the user learns which
    // argument was refused.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named");

    QTest::newRow("--lang fr") << QStringList { "--lang", "fr" } << "“fr”";
    QTest::newRow("unknown option") << QStringList { "--colour" } << "colour";
}

// A bad command line gets a message naming what is wrong, and no window.
void TestTranslations::unknownLanguageRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);

    int exitCode = -1;
    QByteArray errors;
    const QStringList lines = runProbe(QStringLiteral("zh_CN.UTF-8"), args, &exitCode, &errors);
    // Exactly 2, so a crash or a hang, given as -1 by runProbe, doesn't pass for a refusal.
    QCOMPARE(exitCode, 2);
    QVERIFY2(QString::fromUtf8(errors).contains(named), errors.constData());
    // Nothing on standard output means that no title was printed; the single empty entry of an
    // empty output joins to an empty string.
    QCOMPARE(lines.join(QString()), QString());
}

void TestTranslations::batchDialogFits_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << "zh";
    QTest::newRow("English") << "en";
}

// The batch dialog, built in code, keeps every text whole in both languages at its first size.
void TestTranslations::batchDialogFits()
{
    QFETCH(QString, language);
    QVERIFY(UiLanguage::install(language));
    // The font belongs to the whole application and cleanup() resets only the language. The guard
    // restores it on each way out, including the early return of a failed QVERIFY.
    const QFont platformFont = QApplication::font();
    QApplication::setFont(LayoutCheck::desktopFont());
    const auto restoreFont = qScopeGuard([platformFont] { QApplication::setFont(platformFont); });

    DEV_INFO module;
    // The id also serves as the key under which setOutcome() is given the result further down.
    module.mcuUid = QStringLiteral("3a0c1b2d4e5f60718293a4b5");
    module.markBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    // The widest a module names itself and its addresses.
    std::memcpy(module.commData.model, "QV-IO-16DI-16DOX", sizeof module.commData.model);
    module.commData.mac = Q_UINT64_C(0xa1b2c3d4e5f6);
    module.ethConf.ip = 0xFEFEFEFE;
    module.markBlock(VirMbFunction::R_ETH_CONF_V1);
    // Declared before the model and the dialog, which keep pointers to it: locals are destroyed in
    // reverse order, so the session outlives both.
    DeviceSession session;
    DeviceTableModel devices(&session);
    RegistryFeeder::take(&session, module);
    // The callback reports success and leaves the profile and the message alone; no batch is
    // started in this test.
    DialogBatchConf dialog(&session, &devices, {}, [](Profile *, QString *) { return true; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Lets pending layout work finish before the texts are measured; sizes taken too early would
    // not be those the user sees.
    QCoreApplication::processEvents();
    const QStringList clipped = LayoutCheck::clippedTexts(&dialog);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
    const QStringList cut = LayoutCheck::cutWidgets(&dialog, &dialog);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));

    // Every column, the result too, is seen whole at the first size, with the widest result a row can show;
    // a failure's whole text is the row's tooltip and the line under the table.
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("tabBatchModules"));
    QVERIFY(table);
    BatchTableProxy::Outcome widest;
    // Translated in the dialog's own context, so the width measured is that of the installed
    // language.
    widest.text = QCoreApplication::translate("DialogBatchConf", "成功，重启失败");
    // The cast is unchecked: the table's model has to be the BatchTableProxy itself, so putting
    // another proxy on top would break this line.
    static_cast<BatchTableProxy *>(table->model())->setOutcome(module.mcuUid, widest);
    QCoreApplication::processEvents();
    const QStringList cells = LayoutCheck::clippedCells(table);
    QVERIFY2(cells.isEmpty(), qPrintable(cells.join('\n')));
}

namespace {

// Every text a user reads on the widgets under root and on their actions.
QStringList shownTexts(const QWidget *root)
{
    // Starts with the window title, as findChildren() returns only what lies below root.
    QStringList texts { root->windowTitle() };
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        texts << w->toolTip();
        // QAbstractButton covers push buttons, check boxes and radio buttons alike. Widgets of a
        // type not named in this chain contribute just their tool tip, so a new kind of caption
        // needs a branch here.
        if (auto *button = qobject_cast<const QAbstractButton *>(w))
            texts << button->text();
        else if (auto *label = qobject_cast<const QLabel *>(w))
            texts << label->text();
        else if (auto *group = qobject_cast<const QGroupBox *>(w))
            texts << group->title();
        else if (auto *combo = qobject_cast<const QComboBox *>(w))
            texts << TestWidgets::itemTexts(combo);
        else if (auto *edit = qobject_cast<const QLineEdit *>(w))
            texts << edit->placeholderText();
        else if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            texts << plain->placeholderText();
    }
    for (const QAction *action : root->findChildren<QAction *>())
        texts << action->text() << action->toolTip();
    // Empty texts equal a null QString and go too; widgets without a tool tip would otherwise fill
    // the list with blanks.
    texts.removeAll(QString());
    return texts;
}

bool looksChinese(const QString &text)
{
    // The first range runs from CJK punctuation such as 。 (U+3002) through the common ideographs,
    // the second holds full-width forms such as （ (U+FF08). Curly quotes (U+201C) lie outside
    // both, so they are allowed in English texts.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

} // namespace

// In English a key is a letter of the caption's own words ("&OK", "Write &serial settings"), never the
// Chinese way of a letter in brackets after the text, and no caption is left in Chinese.
void TestTranslations::englishCaptionsAreEnglish()
{
    // Before the windows are built, so their captions are made in English from the start.
    QVERIFY(UiLanguage::install(QStringLiteral("en")));
    ConfDevUI window;
    DialogChoseConnPort connection;
    DEV_INFO module;
    module.mcuUid = QStringLiteral("3a0c1b2d4e5f60718293a4b5");
    module.markBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    DeviceSession session;
    DeviceTableModel devices(&session);
    // Gives the batch dialog a module to list, so it is examined with a row in its table.
    RegistryFeeder::take(&session, module);
    DialogBatchConf batch(&session, &devices, {}, [](Profile *, QString *) { return true; });
    QStringList wrong;
    // The casts give the three windows one common type, which the braced list needs.
    for (const QWidget *root : { static_cast<const QWidget *>(&window), static_cast<const QWidget *>(&connection),
                                 static_cast<const QWidget *>(&batch) }) {
        for (const QString &text : shownTexts(root)) {
            // The pattern finds a key in brackets, as in "OK(&O)", which would pass the check for
            // Chinese characters.
            if (looksChinese(text) || QRegularExpression(QStringLiteral("\\(&.\\)")).match(text).hasMatch())
                wrong << root->objectName() + QStringLiteral(": ") + text;
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));

    // A few captions are pinned word for word, as the search above would accept any English text.
    QCOMPARE(window.findChild<QPushButton *>("btnWUartConf")->text(), QStringLiteral("Write &serial settings"));
    QCOMPARE(connection.findChild<QPushButton *>("btnSure")->text(), QStringLiteral("&OK"));
    QCOMPARE(window.findChild<QLabel *>("labMqttServerAddr_3")->text(), QStringLiteral("Product key"));
    QCOMPARE(window.findChild<QLabel *>("labMqttServerPort_2")->text(), QStringLiteral("Device name"));
    // One key, one button: the keys of the window's buttons and menus differ.
    QStringList keys;
    // The letter after "&" is the key: "Write &serial settings" gives "s". Buttons without a
    // marker have no key and are passed over. Lower case makes "&S" and "&s" count as the same
    // key, as they are on the keyboard.
    for (const QPushButton *button : window.findChildren<QPushButton *>()) {
        const int at = button->text().indexOf('&');
        if (at >= 0)
            keys << button->text().mid(at + 1, 1).toLower();
    }
    // The menus go into the same list as the buttons, because a key shared between the two would
    // be ambiguous as well.
    for (const QAction *menu : window.findChild<QMenuBar *>("menubar")->actions())
        keys << menu->text().mid(menu->text().indexOf('&') + 1, 1).toLower();
    // The set drops repeats, so the two sizes are equal only if no key occurs twice.
    const QStringList distinct(QSet<QString>(keys.cbegin(), keys.cend()).values());
    QCOMPARE(distinct.size(), keys.size());
}

void TestTranslations::fleetFailureTexts_data()
{
    using Failure = FleetEngine::Failure;
    QTest::addColumn<QString>("language");
    QTest::addColumn<FleetEngine::Failure>("failure");
    QTest::addColumn<QString>("text");

    // Sets as many parts of the message at once as possible, so the two rows also fix their order:
    // step, cause with the number of sends, what was stored, what is not confirmed, and the
    // saving.
    Failure noAnswer;
    noAnswer.why = Failure::Why::NoAnswer;
    noAnswer.step = Failure::Step::Write;
    noAnswer.block = DeviceBlocks::Eth;
    noAnswer.attempts = 8;
    noAnswer.halfWritten = true;
    noAnswer.unconfirmed = true;
    noAnswer.saveAsked = true;
    // Each entry is a block, a part counted from 0 and the number of parts: { Mqtt, 0, 4 } reads
    // "MQTT settings 1/4", { Mqtt, 1, 4 } reads "2/4". A block of one part is named without a
    // fraction.
    noAnswer.stored = { { DeviceBlocks::Uart, 0, 1 }, { DeviceBlocks::Mqtt, 0, 4 } };
    noAnswer.notStored = { { DeviceBlocks::Mqtt, 1, 4 }, { DeviceBlocks::Eth, 0, 1 } };
    QTest::newRow("half-written, Chinese")
        << "zh" << noAnswer
        << "写入网口配置：发送8次均无应答；已写入：串口配置、MQTT配置 1/4；未确认：MQTT配置 2/4、网口配置；未保存";
    QTest::newRow("half-written, English")
        << "en" << noAnswer
        << "Writing the Ethernet settings: no answer after 8 sends; stored: serial port settings, MQTT settings 1/4; "
           "not confirmed: MQTT settings 2/4, Ethernet settings; not saved";

    // In this failure a change's "after" is the value written and "before" the one read back, so
    // the text says 50 was written and 30 was read.
    Failure differs;
    differs.why = Failure::Why::ReadBackDiffers;
    FieldChange ip;
    ip.block = QStringLiteral("eth");
    ip.field = QStringLiteral("ip");
    ip.after = QStringLiteral("192.168.1.50");
    ip.before = QStringLiteral("192.168.1.30");
    // A secret field is named, but neither value is given: the text says only that the value read
    // back is different.
    FieldChange secret;
    secret.block = QStringLiteral("mqtt");
    secret.field = QStringLiteral("password");
    secret.secret = true;
    differs.differs = { ip, secret };
    QTest::newRow("read back otherwise, Chinese")
        << "zh" << differs
        << "读回的配置与写入的不同：eth.ip写入192.168.1.50，读回192.168.1.30；mqtt.password读回的值不同";

    // The number stays in the text next to its explanation, and the step Read changes the opening
    // words from writing to reading.
    Failure line;
    line.why = Failure::Why::LineError;
    line.step = Failure::Step::Read;
    line.block = DeviceBlocks::Uart;
    line.code = 3;
    QTest::newRow("line error, Chinese") << "zh" << line
                                         << "读取串口配置：串口错误3，串口未连接（已关闭，或USB转串口线被拔出）";

    // The detail is put in brackets inside the translated sentence as it stands, and nothingSent
    // adds the closing clause.
    Failure inconsistent;
    inconsistent.why = Failure::Why::Inconsistent;
    inconsistent.detail = QStringLiteral("answers come from 10.0.0.2 and from 10.0.0.3");
    inconsistent.nothingSent = true;
    QTest::newRow("inconsistent, English")
        << "en" << inconsistent
        << "The module's answers are inconsistent; another host may answer in its name (answers come from 10.0.0.2 "
           "and from 10.0.0.3); nothing was sent to it";
}

void TestTranslations::fleetFailureTexts()
{
    QFETCH(QString, language);
    QFETCH(FleetEngine::Failure, failure);
    // The text is put together in the language installed at the time of the call, so this has to
    // come first.
    QVERIFY(UiLanguage::install(language));
    QTEST(FleetFailureText::text(failure), "text");
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
