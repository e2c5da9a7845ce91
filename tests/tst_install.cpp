// SPDX-License-Identifier: Apache-2.0
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Installs the build tree into a fresh prefix, checks it the way a desktop and a user meet it, and
// builds the Debian package from the same tree.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other tests, which all rely on the installed prefix or the build tree; if it
    // fails, QtTest skips them.
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void devsimHelpAnswers();
    void cliLoadsNoGui();
    void confdevStaysUpOffscreen();
    void desktopEntryValid();
    void windowCarriesIcon();
    void everyProgramHasManualPage();
    void softwareCentreDataValid();
    void debianPackageDependsOnLinkedQt();
    void debianPackagePassesLintian();

private:
    QString desktopKey(const QString &key) const;
    void startOffscreen(QProcess &p, const QString &program);
    // Builds the Debian package from the build tree once; empty when that failed.
    QString debianPackage();

    QTemporaryDir prefix;
    // Stands in as the home folder of the window programs started here, so they neither read nor
    // change the settings of the user running the tests.
    QTemporaryDir home;
    QTemporaryDir packageDir;
    // Together with packOutput this remembers the one packaging attempt. Both empty means not
    // tried yet; output without a path means it failed, and the output says why.
    QString packedDeb;
    QByteArray packOutput;
};

namespace {

// Relative to the prefix. The file name doubles as the reference that the window's name and the
// component id are compared with.
const QString desktopEntry = QStringLiteral("share/applications/com.example.confdev.desktop");
const QString metainfo = QStringLiteral("share/metainfo/com.example.confdev.metainfo.xml");

// The code stays -1 unless the program ended normally, so a check for 0 also covers a program that
// could not start, ran too long or crashed. After a timeout or a failed start, out is empty.
struct Run
{
    int code = -1;
    QByteArray out;
};

// Runs a program to its end; a program that does not end within five minutes counts as failed (packaging
// under the sanitizers on a machine busy with the rest of the suite has taken over a minute).
Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess p;
    // An empty environment means the child inherits this process's own. A non-empty one replaces
    // it entirely, so callers start from the system environment and add to it.
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    // Errors and normal output arrive as one text, so a failed check can show both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        // Waits for the killed child to be gone before its QProcess is destroyed.
        p.waitForFinished();
        return r;
    }
    r.out = p.readAll();
    // After a crash the exit code has no meaning, so it is replaced by -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

} // namespace

void TestInstall::initTestCase()
{
    QVERIFY(prefix.isValid() && home.isValid());
    // Copies what is already built and compiles nothing; --prefix overrides the install location
    // the tree was configured with.
    const Run r = run(QStringLiteral(CONFDEV_CMAKE_COMMAND),
                      { "--install", QStringLiteral(CONFDEV_BINARY_DIR), "--prefix", prefix.path() });
    QVERIFY2(r.code == 0, r.out.constData());
}

void TestInstall::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    // Checked in both directions: a program without the execute bit fails, and so does a data file
    // that has it.
    QTest::addColumn<bool>("executable");
    QTest::newRow("tool") << "bin/confdev" << true;
    QTest::newRow("simulator") << "bin/confdev-devsim" << true;
    QTest::newRow("command line") << "bin/confdev-cli" << true;
    QTest::newRow("command line manual") << "share/man/man1/confdev-cli.1.gz" << false;
    QTest::newRow("command line completion") << "share/bash-completion/completions/confdev-cli" << false;
    QTest::newRow("profile format") << "share/doc/confdev/profile.md" << false;
    QTest::newRow("menu entry") << desktopEntry << false;
    QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/confdev.svg" << false;
    QTest::newRow("software centre data") << metainfo << false;
    QTest::newRow("tool manual") << "share/man/man1/confdev.1.gz" << false;
    QTest::newRow("simulator manual") << "share/man/man1/confdev-devsim.1.gz" << false;
    QTest::newRow("copyright") << "share/doc/confdev/copyright" << false;
    QTest::newRow("changelog") << "share/doc/confdev/changelog.Debian.gz" << false;
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo info(prefix.filePath(path));
    QVERIFY2(info.isFile(), qPrintable(path));
    QCOMPARE(info.isExecutable(), executable);
}

void TestInstall::devsimHelpAnswers()
{
    const Run r = run(prefix.filePath("bin/confdev-devsim"), { "--help" });
    QVERIFY2(r.code == 0, r.out.constData());
    QVERIFY2(r.out.contains("--serial"), r.out.constData());
}

void TestInstall::cliLoadsNoGui()
{
    const QString cli = prefix.filePath("bin/confdev-cli");
    const Run help = run(cli, { "--help" });
    QVERIFY2(help.code == 0 && help.out.contains("write FILE TARGET"), help.out.constData());
    // ldd also lists libraries that are pulled in indirectly, so the GUI is found even when
    // another library brings it.
    const Run ldd = run(QStringLiteral("ldd"), { cli });
    const QByteArray qt = "libQt" + QByteArray::number(QT_VERSION_MAJOR);
    // Finding Core under this spelling, libQt5Core with Qt 5 for example, shows that the absence
    // of the other two below means something.
    QVERIFY(ldd.code == 0 && ldd.out.contains(qt + "Core"));
    QVERIFY2(!ldd.out.contains(qt + "Gui") && !ldd.out.contains(qt + "Widgets"), ldd.out.constData());
}

// Only starts the program; waiting for it and judging its end is up to the caller. The offscreen
// platform lets windows open without a display.
void TestInstall::startOffscreen(QProcess &p, const QString &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, QStringList());
}

void TestInstall::confdevStaysUpOffscreen()
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    startOffscreen(p, prefix.filePath("bin/confdev"));
    QVERIFY(p.waitForStarted());
    QByteArray out;
    // Each try appends what has arrived, because readAll empties the buffer and the message could
    // come in pieces. An early end stops the wait too, so a program that dies at once does not
    // cost the full minute.
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAll()).contains("main start.") || p.state() == QProcess::NotRunning, 60000);
    // Up with its window and idle in its event loop: nothing ends it but being stopped.
    const bool ended = p.waitForFinished(2000);
    out += p.readAll();
    if (!ended) {
        // Asks for an end with SIGTERM, and the check that follows allows 30 seconds for it.
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
    }
    QVERIFY2(!ended, out.constData());
    // QProcess reports an end by an unhandled signal as CrashExit. Here that is the expected
    // result and shows that SIGTERM ended the program rather than an exit of its own.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
}

// Returns what follows "key=" on the first line that starts with it, whichever group of the entry
// that line is in. The result is empty when the file cannot be read or lacks the key. The key goes
// into the pattern unescaped, so it must be free of special characters.
QString TestInstall::desktopKey(const QString &key) const
{
    QFile f(prefix.filePath(desktopEntry));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(key), QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(f.readAll())).captured(1);
}

void TestInstall::desktopEntryValid()
{
    const Run r = run(QStringLiteral("desktop-file-validate"), { prefix.filePath(desktopEntry) });
    // The output has to be empty as well, so that a mere warning also fails.
    QVERIFY2(r.code == 0 && r.out.isEmpty(), r.out.constData());
    // The entry starts the installed program and names the installed icon.
    QVERIFY(QFileInfo(prefix.filePath("bin/" + desktopKey("Exec"))).isExecutable());
    QVERIFY(QFileInfo::exists(prefix.filePath("share/icons/hicolor/scalable/apps/" + desktopKey("Icon") + ".svg")));
}

void TestInstall::windowCarriesIcon()
{
    QProcess p;
    // The channels stay separate here: standard output carries just the name compared below,
    // standard error the explanation shown on failure.
    startOffscreen(p, QStringLiteral(CONFDEV_ICONPROBE_PATH));
    QVERIFY(p.waitForFinished(60000));
    const QByteArray err = p.readAllStandardError();
    // The probe reports success with 42, so an ordinary exit with 0 does not pass.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 42, err.constData());
    // Desktops match a window to its menu entry by this name.
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed() + ".desktop", QFileInfo(desktopEntry).fileName());
}

void TestInstall::everyProgramHasManualPage()
{
    // Lists what was really installed, so a program added later without a manual page fails here
    // with no change to the test.
    const QStringList programs = QDir(prefix.filePath("bin")).entryList(QDir::Files);
    // With an empty listing the loop below would check nothing and pass.
    QVERIFY(programs.contains("confdev"));
    for (const QString &program : programs) {
        const QString page = prefix.filePath("share/man/man1/" + program + ".1.gz");
        QVERIFY2(QFileInfo(page).isFile(), qPrintable(page));
        // With -l, man formats the given file instead of searching the system's pages, so an
        // installed copy of the tool cannot answer in its place.
        const Run shown = run(QStringLiteral("man"), { "-l", page });
        QVERIFY2(shown.code == 0 && shown.out.contains(program.toUtf8()), shown.out.constData());
    }
}

void TestInstall::softwareCentreDataValid()
{
    const QString path = prefix.filePath(metainfo);
    // Without --no-net the result would depend on the network, as the addresses in the file would
    // be looked up.
    const Run r = run(QStringLiteral("appstreamcli"), { "validate", "--no-net", "--pedantic", path });
    QVERIFY2(r.code == 0, r.out.constData());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    // Software centres find the menu entry by the component id.
    const QString id = QRegularExpression("<id>([^<]+)</id>").match(xml).captured(1);
    QCOMPARE(id + ".desktop", QFileInfo(desktopEntry).fileName());
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"));
    // The screenshots are the repository's own pictures of the window, published under the maker's address;
    // the first is the default one.
    const QString published = QStringLiteral("https://" CONFDEV_WEB_ADDRESS "/confdev/");
    QStringList shots;
    for (auto m = QRegularExpression("<image[^>]*>([^<]+)</image>").globalMatch(xml); m.hasNext();)
        shots << m.next().captured(1);
    // value(0) gives an empty string when there are no images, so that case fails the comparison
    // instead of reading past the end.
    QCOMPARE(shots.value(0), published + "docs/screenshot.png");
    for (const QString &shot : qAsConst(shots)) {
        QVERIFY2(shot.startsWith(published), qPrintable(shot));
        // Cuts off the published prefix and looks for the rest in the source tree, so
        // docs/screenshot.png must exist there. The prefix check before it makes the cut valid.
        QVERIFY2(QFileInfo(QStringLiteral(CONFDEV_SOURCE_DIR "/") + shot.mid(published.size())).isFile(),
                 qPrintable(shot));
    }
}

QString TestInstall::debianPackage()
{
    // One attempt serves both package tests, whichever runs first, and a failed one is not
    // repeated.
    if (!packedDeb.isEmpty() || !packOutput.isEmpty())
        return packedDeb;
    const Run pack = run(
        QStringLiteral(CONFDEV_CPACK_COMMAND),
        { "-G", "DEB", "--config", QStringLiteral(CONFDEV_BINARY_DIR "/CPackConfig.cmake"), "-B", packageDir.path() });
    // The added line break keeps this from being empty even if cpack printed nothing; otherwise a
    // silent failure would look like no attempt.
    packOutput = pack.out + '\n';
    const QStringList debs = QDir(packageDir.path()).entryList({ "confdev_*.deb" }, QDir::Files);
    // Exactly one package must match. With several it would be unclear which one to examine, so
    // the path stays empty and the callers fail.
    if (pack.code == 0 && debs.size() == 1)
        packedDeb = packageDir.filePath(debs.first());
    return packedDeb;
}

void TestInstall::debianPackageDependsOnLinkedQt()
{
    const QString deb = debianPackage();
    QVERIFY2(!deb.isEmpty(), packOutput.constData());

    const Run contents = run(QStringLiteral("dpkg-deb"), { "-c", deb });
    QCOMPARE(contents.code, 0);
    // The line break after each path anchors it to the end of a listing line; without it
    // ./usr/bin/confdev would also be met by ./usr/bin/confdev-cli.
    for (const char *path :
         { "./usr/bin/confdev", "./usr/bin/confdev-devsim", "./usr/bin/confdev-cli",
           "./usr/share/applications/com.example.confdev.desktop",
           "./usr/share/icons/hicolor/scalable/apps/confdev.svg", "./usr/share/doc/confdev/copyright",
           "./usr/share/bash-completion/completions/confdev-cli" })
        QVERIFY2(contents.out.contains(QByteArray(path) + '\n'), path);

    const Run depends = run(QStringLiteral("dpkg-deb"), { "-f", deb, "Depends" });
    QCOMPARE(depends.code, 0);
    // Reduces the field to bare package names. For example, "a (>= 1) | b, c" is split at the
    // comma, then at the bar, and cut at the first space, which gives a, b and c. Alternatives
    // count as named too.
    QSet<QString> dependsOn;
    for (const QString &alternatives : QString::fromUtf8(depends.out).split(',', Qt::SkipEmptyParts))
        for (const QString &dep : alternatives.split('|'))
            dependsOn.insert(dep.trimmed().section(' ', 0, 0));

    // Every Qt library the installed tool links must come from a package the control file names.
    const Run needed = run(QStringLiteral("readelf"), { "-d", prefix.filePath("bin/confdev") });
    // The two listings complement each other: readelf names just the libraries the program links
    // directly, and ldd tells which file each name resolves to.
    const Run ldd = run(QStringLiteral("ldd"), { prefix.filePath("bin/confdev") });
    QVERIFY(needed.code == 0 && ldd.code == 0);
    QStringList qtLibs;
    // With Qt 5 this matches entries such as [libQt5Widgets.so.5] and captures the name inside the
    // brackets.
    const QRegularExpression neededQt(
        QStringLiteral("\\(NEEDED\\).*\\[(libQt%1\\w+\\.so\\.%1)\\]").arg(QT_VERSION_MAJOR));
    for (auto m = neededQt.globalMatch(QString::fromUtf8(needed.out)); m.hasNext();)
        qtLibs << m.next().captured(1);
    // Shows that the pattern fits readelf's output; with an empty list the loop would pass without
    // checking a package.
    QVERIFY2(qtLibs.contains(QStringLiteral("libQt%1Widgets.so.%1").arg(QT_VERSION_MAJOR)), needed.out.constData());
    for (const QString &lib : qtLibs) {
        // The name is escaped because its dots would otherwise match any character. The resolved
        // path is made canonical since the library name is usually a symbolic link, and dpkg looks
        // files up by the paths its packages recorded.
        const QRegularExpression resolved(QStringLiteral("%1 => (\\S+)").arg(QRegularExpression::escape(lib)));
        const QString path = QFileInfo(resolved.match(QString::fromUtf8(ldd.out)).captured(1)).canonicalFilePath();
        const Run owner = run(QStringLiteral("dpkg-query"), { "-S", path });
        QVERIFY2(owner.code == 0, qPrintable(lib + ": " + owner.out));
        // dpkg-query answers in the form "package:architecture: path", so the part before the
        // first colon is the package name.
        const QString package = QString::fromUtf8(owner.out).section(':', 0, 0);
        QVERIFY2(dependsOn.contains(package), qPrintable(package + " missing from: " + depends.out));
    }
    // Checked by name, as the loop covers nothing beyond the libraries the program links directly.
    // With Qt 5 the package is libqt5svg5.
    QVERIFY2(dependsOn.contains(QStringLiteral("libqt%1svg%1").arg(QT_VERSION_MAJOR)), depends.out.constData());
}

void TestInstall::debianPackagePassesLintian()
{
    const QString deb = debianPackage();
    QVERIFY2(!deb.isEmpty(), packOutput.constData());
    // Debian's own checker; its informational tags are shown too, but only errors and warnings fail.
    // It leaves caches in its temporary directory.
    QTemporaryDir lintianTemp;
    // Starts from the full system environment because run() replaces the child's environment with
    // what it is given; TMPDIR alone would leave lintian without a PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", lintianTemp.path());
    const Run lint = run(QStringLiteral("lintian"), { "--fail-on", "error,warning", "--display-info", deb }, env);
    // Collects the error and warning lines in addition to the exit code, so either sign of trouble
    // fails the test. Lines with other prefixes, such as the informational tags, are ignored.
    QStringList complaints;
    for (const QString &line : QString::fromUtf8(lint.out).split('\n'))
        if (line.startsWith("E: ") || line.startsWith("W: "))
            complaints << line;
    QVERIFY2(lint.code == 0 && complaints.isEmpty(), lint.out.constData());
}

// This process opens no window itself; the programs that do are started as children, so a core
// application without a display is enough.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
