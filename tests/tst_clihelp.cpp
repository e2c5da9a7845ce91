// SPDX-License-Identifier: Apache-2.0
#include "confdevconfig.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// What the programs answer before they reach a module or a window: help and version where no display
// exists (a terminal over ssh, a build machine), and the bash completion of confdev-cli.
class TestCliHelp : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the test slot of the same name minus _data: it fills a table
    // first, then the test body runs once per row. The suffix has to match the test's name
    // exactly, so rename both together.
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void optionsSayWhatTheyDo_data();
    void optionsSayWhatTheyDo();
    void completes_data();
    void completes();
};

void TestCliHelp::answersWithoutDisplay_data()
{
    // The order of the columns is the order in which each row streams its values, and the type of
    // each value has to match its column. The test body fetches them by these names.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("says");

    const QString app = QStringLiteral(CONFDEV_APP_PATH);
    const QString cli = QStringLiteral(CONFDEV_CLI_PATH);
    // Without --lang the help of confdev is expected in Chinese, so english is false here and the
    // body skips its check for Chinese characters.
    QTest::newRow("confdev --help") << app << QStringList { "--help" } << false
                                    << QStringList { "用法：confdev [--lang zh|en]", "--version" };
    QTest::newRow("confdev --lang en --help")
        << app << QStringList { "--lang", "en", "--help" } << true
        << QStringList { "Usage: confdev [--lang zh|en] [Qt options]", "--version" };
    // The xcb platform needs an X server, and the test body removes DISPLAY. The row therefore
    // passes only if help is answered before Qt loads a platform plugin, even when one is named on
    // the command line.
    QTest::newRow("confdev -platform xcb -h")
        << app << QStringList { "-platform", "xcb", "-h" } << false << QStringList { "用法：confdev" };
    QTest::newRow("confdev --version") << app << QStringList { "--version" } << true
                                       << QStringList { "confdev " CONFDEV_VERSION "\n" };
    QTest::newRow("confdev-cli --help") << cli << QStringList { "--help" } << true
                                        << QStringList { "Usage: confdev-cli COMMAND [options]\n",
                                                         "  write FILE TARGET", "\"Load factory defaults\"",
                                                         "summary line on stderr", "  -v, --version" };
    QTest::newRow("confdev-cli --version")
        << cli << QStringList { "--version" } << true << QStringList { "confdev-cli " CONFDEV_VERSION "\n" };
    // Adjacent literals join into one string, so the description has to follow the usage line
    // directly. The leading "\n  " pins an option to the start of its line in the options list,
    // where a mention inside the usage line would not match.
    QTest::newRow("confdev-cli write --help")
        << cli << QStringList { "write", "--help" } << true
        << QStringList { "Usage: confdev-cli write FILE TARGET [--ip-from A.B.C.D] [--no-save] [--dry-run]\n"
                         "Apply the blocks of profile FILE",
                         "\n  --serial <port>  ", "\n  -h, --help  " };
    QTest::newRow("confdev-cli scan --help")
        << cli << QStringList { "scan", "--help" } << true
        << QStringList { "Usage: confdev-cli scan --serial PORT [--bauds LIST] [--parity LIST] [--stop-bits LIST] "
                         "[--addresses RANGE] [--first] [--ascii-switch]\n",
                         "\n  --addresses <range>  ", "\n  --ascii-switch  " };
    QTest::newRow("confdev-cli mqtt-check --help")
        << cli << QStringList { "mqtt-check", "--help" } << true
        << QStringList { "Usage: confdev-cli mqtt-check (TARGET | SITE [TARGET] | --profile FILE) [--wait-publish "
                         "[SECONDS]] [--connect-as-device]\n",
                         "\n  --wait-publish <seconds>  ", "{\"cmd\":\"read\"}" };
    QTest::newRow("confdev-cli defaults -h")
        << cli << QStringList { "defaults", "-h" } << true
        << QStringList { "Usage: confdev-cli defaults [-o FILE]\n", "  -o, --output <file>  " };
}

// Runs one program to its end with no display in its environment, then checks the exit code, a
// silent stderr and the expected pieces of stdout.
void TestCliHelp::answersWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(bool, english);
    QFETCH(QStringList, says);

    // Declared before the process so that it is destroyed after it: the directory exists for as
    // long as the child may use it.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LC_MESSAGES take precedence over LANG, and LANGUAGE can override the message
    // language, so they must go for the LANG set below to count. QT_QPA_PLATFORM goes too, since a
    // value such as offscreen would let a program start its GUI without a display and hide the
    // failure this test looks for.
    for (const char *var : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANGUAGE" })
        env.remove(var);
    env.insert("LANG", "C");
    env.insert("HOME", home.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Also false when the program could not be started, so a wrong path fails here rather than at
    // the output checks.
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QByteArray err = p.readAllStandardError();
    // The exit code means something only after a normal exit, hence both conditions.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, err.constData());
    // Even a warning from Qt on stderr fails the row, and is printed as the reason.
    QVERIFY2(err.isEmpty(), err.constData());
    for (const QString &text : says)
        QVERIFY2(out.contains(text), qPrintable(out));
    // The help names the program as it is called, repeats no description and, in English, quotes no Chinese.
    QVERIFY2(!out.contains(QFileInfo(program).absolutePath()) && !out.contains("Arguments:"), qPrintable(out));
    // The first range covers CJK punctuation and ideographs, the second the full-width forms: in
    // "用法：", 用 is U+7528 and the colon is U+FF1A, so each range catches part of it.
    if (english)
        QVERIFY2(!out.contains(QRegularExpression(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"))),
                 qPrintable(out));
}

void TestCliHelp::optionsSayWhatTheyDo_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("says"); // in the option's description
    // Guards against one description being shared by commands for which it is untrue: each row's
    // forbidden phrase belongs to the other kind of command.
    QTest::addColumn<QString>("neverSays");
    // --show-secrets writes a file only where the command writes one; apply and restore only show a diff.
    QTest::newRow("read --show-secrets") << "read"
                                         << "made private (0600)"
                                         << "in the diff";
    QTest::newRow("backup --show-secrets") << "backup"
                                           << "made private (0600)"
                                           << "in the diff";
    QTest::newRow("apply --show-secrets") << "apply"
                                          << "in the diff (--diff, --json)"
                                          << "private";
    QTest::newRow("restore --show-secrets") << "restore"
                                            << "in the diff (--diff, --json)"
                                            << "private";
    QTest::newRow("facts --long") << "facts"
                                  << "Every field of every block"
                                  << "0600";
}

void TestCliHelp::optionsSayWhatTheyDo()
{
    QFETCH(QString, command);
    QFETCH(QString, says);
    QFETCH(QString, neverSays);
    QProcess p;
    p.start(QStringLiteral(CONFDEV_CLI_PATH), { command, "--help" });
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // The options' descriptions, unwrapped.
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Help text is wrapped to a width, so a phrase may be split by a newline and indentation.
    // simplified() turns every run of whitespace into one space, which lets the phrases in the
    // table match wherever the wrap falls; they must themselves be written with single spaces.
    const QString options = out.mid(out.indexOf(QStringLiteral("Options:"))).simplified();
    // On failure the message shows the output as printed, still wrapped, not the flattened text
    // that was searched.
    QVERIFY2(options.contains(says), qPrintable(out));
    QVERIFY2(!options.contains(neverSays), qPrintable(out));
}

void TestCliHelp::completes_data()
{
    QTest::addColumn<QStringList>("words"); // after confdev-cli; the last is the word being completed
    QTest::addColumn<QStringList>("offered"); // all of these
    QTest::addColumn<QStringList>("notOffered");
    QTest::addColumn<bool>("only"); // and nothing else

    const QString source = QStringLiteral(CONFDEV_SOURCE_DIR);
    QStringList ports;
    // Device nodes are listed only with QDir::System. The expected ports are those of the machine
    // running the test; where there are none the list is empty and the row checks only the words
    // that must not be offered.
    for (const QString &name : QDir("/dev").entryList({ "ttyS*", "ttyUSB*", "ttyACM*" }, QDir::System))
        ports << "/dev/" + name;
    // An empty last word is Tab pressed after a space. As the row is exclusive, a new command has
    // to be added to this list.
    QTest::newRow("commands") << QStringList { "" }
                              << QStringList { "search",  "scan",       "read",    "write",   "save",
                                               "restart", "defaults",   "apply",   "facts",   "backup",
                                               "restore", "mqtt-check", "history", "replace", "report" }
                              << QStringList { "--serial" } << true;
    QTest::newRow("command by its start") << QStringList { "wr" } << QStringList { "write" } << QStringList() << true;
    QTest::newRow("options of write") << QStringList { "write", "site.json", "--" }
                                      << QStringList { "--serial",  "--uid",     "--all",  "--ip-from",
                                                       "--no-save", "--dry-run", "--json", "--help" }
                                      << QStringList { "--show-secrets", "--output" } << false;
    // Completes against the real source tree, so a second file there starting with confdev-c would
    // break this exclusive row.
    QTest::newRow("profile FILE of write")
        << QStringList { "write", source + "/packaging/bash-completion/confdev-c" }
        << QStringList { source + "/packaging/bash-completion/confdev-cli" } << QStringList() << true;
    QTest::newRow("file of -o") << QStringList { "read", "--serial", "/dev/ttyS0", "-o", source + "/LICEN" }
                                << QStringList { source + "/LICENSE" } << QStringList() << true;
    QTest::newRow("ports of --serial") << QStringList { "read", "--serial", "/dev/" } << ports
                                       << QStringList { "/dev/tty", "/dev/tty0", "/dev/null" } << false;
    QTest::newRow("options of apply") << QStringList { "apply", "site.json", "--" }
                                      << QStringList { "--check", "--detailed-exitcode", "--diff", "--show-secrets" }
                                      << QStringList { "--dry-run", "--output" } << false;
    // Replies are compared as whole words, so offering --bauds does not count as offering --baud.
    QTest::newRow("options of scan") << QStringList { "scan", "--" }
                                     << QStringList { "--serial",    "--bauds", "--parity",       "--stop-bits",
                                                      "--addresses", "--first", "--ascii-switch", "--json" }
                                     << QStringList { "--uid", "--baud", "--address" } << false;
    QTest::newRow("options of mqtt-check")
        << QStringList { "mqtt-check", "--" }
        << QStringList { "--profile", "--wait-publish", "--connect-as-device", "--serial", "--uid", "--all", "--json" }
        << QStringList { "--output" } << false;
    QTest::newRow("file of --profile") << QStringList { "mqtt-check", "--profile", source + "/LICEN" }
                                       << QStringList { source + "/LICENSE" } << QStringList() << true;
    QTest::newRow("site file of mqtt-check") << QStringList { "mqtt-check", source + "/LICEN" }
                                             << QStringList { source + "/LICENSE" } << QStringList() << true;
    QTest::newRow("rates of --bauds") << QStringList { "scan", "--serial", "/dev/ttyS0", "--bauds", "1" }
                                      << QStringList { "1200", "19200", "115200" } << QStringList() << true;
    QTest::newRow("parity") << QStringList { "save", "--parity", "" } << QStringList { "none", "odd", "even" }
                            << QStringList() << true;
    // Bash breaks words at "=" by default, so "--parity=o" reaches a completion function as three
    // words, and the one being completed is just "o".
    QTest::newRow("--parity=") << QStringList { "save", "--parity", "=", "o" } << QStringList { "odd" } << QStringList()
                               << true;
}

// The installed completion script, sourced into a bash of its own and asked as bash asks it on Tab.
void TestCliHelp::completes()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, notOffered);
    QFETCH(bool, only);

    QProcess bash;
    // With -c, the argument after the script text becomes $0, so $1 is the completion script and
    // $2 the path of confdev-cli. The shift drops the script, leaving the program as word 0, as on
    // a real command line. For the words {"wr"} two arguments remain and COMP_CWORD is 1, the
    // index of "wr". The && chain makes a failure in any step the exit code.
    bash.start(QStringLiteral("bash"),
               QStringList { "--norc", "--noprofile", "-c",
                             "source \"$1\" && shift && COMP_WORDS=(\"$@\") && COMP_CWORD=$(($# - 1)) && _confdev_cli "
                             "&& printf '%s\\n' \"${COMPREPLY[@]}\"",
                             "bash", QStringLiteral(CONFDEV_SOURCE_DIR "/packaging/bash-completion/confdev-cli"),
                             QStringLiteral(CONFDEV_CLI_PATH) }
                   + words);
    QVERIFY(bash.waitForFinished(60000));
    QVERIFY2(bash.exitCode() == 0, bash.readAllStandardError().constData());
    // With no replies printf still prints one empty line; skipping empty parts makes that an empty
    // list.
    const QStringList replies = QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString &word : offered)
        QVERIFY2(replies.contains(word), qPrintable(word + " not in: " + replies.join(' ')));
    for (const QString &word : notOffered)
        QVERIFY2(!replies.contains(word), qPrintable(word + " in: " + replies.join(' ')));
    // Every offered word was found above and no row lists one twice, so equal sizes leave no room
    // for an extra or repeated reply.
    if (only)
        QCOMPARE(replies.size(), offered.size());
}

// Creates a QCoreApplication, so the test itself also runs where there is no display.
QTEST_GUILESS_MAIN(TestCliHelp)
#include "tst_clihelp.moc"
