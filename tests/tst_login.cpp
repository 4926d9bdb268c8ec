// The showing kept for the session's start: the "Pokreni pri prijavi" box
// writes an autostart entry, which a desktop's runner (GLib's, as GNOME,
// Xfce and others use) turns back into the same command line.

#include "support.h"

#include "startup/CommandLine.h"
#include "support/Autostart.h"
#include "support/FilmCheck.h"
#include "windows/ArmedPanel.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

class LoginTest : public FormsFixture {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> config;
    std::unique_ptr<QTemporaryDir> films;

    QCheckBox* loginBox() { return Form1->armedPanel()->loginBox(); }
    QByteArray entry()
    {
        QFile f(Autostart::entryPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A film whose name has exactly these bytes.
    QString filmNamed(const QByteArray& name)
    {
        const QByteArray path = QFile::encodeName(films->path()) + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, "film", 4) != 4)
            return {};
        ::close(fd);
        return filmNameFromSystem(path);
    }
    // The command line GLib's own runner makes of the entry, with an
    // argument writer standing in for the program.
    QStringList launched()
    {
        const QString out = films->filePath(QStringLiteral("args"));
        const QString writer = films->filePath(QStringLiteral("writer.sh"));
        QFile script(writer);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        // Written whole, then named: the test reads it once it has its name.
        script.write("#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        QByteArray text = entry();
        const QByteArray program = '"' + QFile::encodeName(QCoreApplication::applicationFilePath()) + '"';
        text.replace("Exec=" + program, "Exec=\"" + QFile::encodeName(writer) + '"');
        const QString copy = films->filePath(QStringLiteral("copy.desktop"));
        QFile c(copy);
        if (!c.open(QIODevice::WriteOnly))
            return {};
        c.write(text);
        c.close();
        QProcess gio;
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), copy});
        if (!gio.waitForFinished(guardMsecs) || gio.exitCode() != 0)
            return {QStringLiteral("gio failed: ") + QString::fromLocal8Bit(gio.readAllStandardError())};
        QFile args(writer + QStringLiteral(".args"));
        if (!QTest::qWaitFor([&] { return args.exists(); }, guardMsecs) || !args.open(QIODevice::ReadOnly))
            return {QStringLiteral("no arguments written")};
        QStringList result{QStringLiteral("<program>")};
        for (const QByteArray& a : args.readAll().split('\0'))
            result << filmNameFromSystem(a);
        result.removeLast();
        QFile::remove(args.fileName());
        return result;
    }
    void armWithTheBox(const QString& film, int h, int m)
    {
        Form1->film = film;
        confirmTime(h, m);
        QVERIFY2(Form1->isArmed(), qPrintable(QStringLiteral("%1:%2, %3").arg(Form2->sat).arg(Form2->minut).arg(Form1->plejer->URL())));
        click(loginBox());
        QVERIFY(loginBox()->isChecked());
    }

private slots:
    void init()
    {
        config = std::make_unique<QTemporaryDir>();
        films = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
        fakeClock.time = FakeClock::start();
        createForms();
    }
    void cleanup()
    {
        destroyForms();
        config.reset();
        // By their bytes: QTemporaryDir cannot remove a name that is not
        // UTF-8.
        const QByteArray folder = QFile::encodeName(films->path());
        if (DIR* d = ::opendir(folder.constData())) {
            while (const dirent* entry = ::readdir(d))
                if (entry->d_name[0] != '.')
                    ::unlink((folder + '/' + entry->d_name).constData());
            ::closedir(d);
        }
        films.reset();
    }

    void theBoxIsOffAndLastOfTheChoices()
    {
        confirmTime(16, 0);
        QVERIFY(loginBox()->isVisible());
        QVERIFY(!loginBox()->isChecked());
        QCOMPARE(loginBox()->text(), QStringLiteral("Pokreni pri &prijavi"));
        QCOMPARE(Form1->armedPanel()->dailyBox()->nextInFocusChain(), loginBox());
        QVERIFY(!QFile::exists(Autostart::entryPath()));
    }

    // Whatever the film's name, the runner hands the program the command
    // line that arms it again, and that names the same file.
    void theEntryCarriesTheFilmAsItIs_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("film.avi");
        QTest::newRow("spaces") << QByteArray("moj film  2.avi");
        QTest::newRow("quotes") << QByteArray("\"Ko to\" tamo 'peva'.avi");
        QTest::newRow("percent") << QByteArray("100% film %u %f.avi");
        QTest::newRow("shell's own") << QByteArray("$HOME `id` \\ ; & | *.avi");
        QTest::newRow("Serbian") << QByteArray("Šđčćž ђаче.avi");
        QTest::newRow("a byte not UTF-8") << QByteArray("film\xff.avi");
        QTest::newRow("starts with a dash") << QByteArray("--help.avi");
    }
    void theEntryCarriesTheFilmAsItIs()
    {
        QFETCH(QByteArray, name);
        const QString film = filmNamed(name);
        QVERIFY(!film.isEmpty());
        armWithTheBox(film, 16, 5);
        QVERIFY(entry().startsWith("[Desktop Entry]\nType=Application\n"));
        QVERIFY(QString::fromUtf8(entry()).toUtf8() == entry());
        const QStringList args = launched();
        QCOMPARE(args.mid(0, 5), (QStringList{"<program>", "--at", "16:05", "--join", "--"}));
        QCOMPARE(args.size(), 6);
        const CommandLine command = CommandLine::parse(args);
        QCOMPARE(command.action, CommandLine::Action::Run);
        QCOMPARE(command.atHour, 16);
        QCOMPARE(command.atMinute, 5);
        QVERIFY(command.join);
        const std::optional<QString> path = localFilmPath(CommandLine::filmUrl(command.film, QStringLiteral("/")));
        QVERIFY(path);
        QCOMPARE(filmSystemName(*path), filmSystemName(film));
    }

    // Each change of the showing is written at once; unchecking, "Otkaži"
    // and a one-shot showing that has started take the entry away.
    void theEntryFollowsTheShowing()
    {
        const QString film = filmNamed("a.avi");
        armWithTheBox(film, 16, 5);
        QVERIFY(entry().contains(" --at 16:05 --join -- "));
        click(Form1->armedPanel()->dailyBox());
        QVERIFY(entry().contains(" --at 16:05 --daily --join -- "));
        click(Form1->armedPanel()->fullScreenBox());
        QVERIFY(entry().contains(" --at 16:05 --fullscreen --daily --join -- "));
        confirmTime(17, 30);
        QVERIFY(entry().contains(" --at 17:30 --fullscreen --daily --join -- "));
        // Ending at the minute: the entry says so, and joins of itself.
        click(Form1->armedPanel()->endBox());
        QVERIFY(entry().contains(" --end-at 17:30 --fullscreen --daily -- "));
        QVERIFY(entry().contains("Comment=Pušta a.avi da se završi u 17:30 svakog dana\n"));
        click(Form1->armedPanel()->endBox());
        QVERIFY(entry().contains(" --at 17:30 --fullscreen --daily --join -- "));
        const QString other = filmNamed("b.avi");
        Form1->takeFilm(QUrl::fromLocalFile(other));
        QVERIFY(entry().contains("b.avi"));
        click(loginBox());
        QVERIFY(!QFile::exists(Autostart::entryPath()));
        click(loginBox());
        QVERIFY(QFile::exists(Autostart::entryPath()));
        click(Form1->armedPanel()->cancelButton());
        QVERIFY(!QFile::exists(Autostart::entryPath()));
    }
    void aOneShotShowingThatStartedTakesItsEntryAway_data()
    {
        QTest::addColumn<bool>("daily");
        QTest::newRow("one shot") << false;
        QTest::newRow("every day") << true;
    }
    void aOneShotShowingThatStartedTakesItsEntryAway()
    {
        QFETCH(bool, daily);
        armWithTheBox(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"), 16, 5);
        if (daily)
            click(Form1->armedPanel()->dailyBox());
        fakeClock.set(16, 5, 0, 1);
        deliverTick();
        QTRY_VERIFY(Form1->plejer->isFilmOnScreen());
        QCOMPARE(QFile::exists(Autostart::entryPath()), daily);
    }

    // A name that an entry cannot carry is said, and nothing is written.
    void aNameWithALineBreakIsSaidNotWritten()
    {
        const QString film = filmNamed("dva\nreda.avi");
        armWithTheBox(film, 16, 5);
        QVERIFY(!QFile::exists(Autostart::entryPath()));
        QVERIFY2(Form1->armedPanel()->lines().join('|').contains(
                     QStringLiteral("Pokretanje pri prijavi nije upisano: ime filma ne može da stoji")),
                 qPrintable(Form1->armedPanel()->lines().join('|')));
    }

    // Started from its own entry, the program shows the box on; unchecking
    // it takes the entry away. Another program's file is never touched.
    void aProgramStartedByItsEntryKnowsIt()
    {
        const QString film = filmNamed("a.avi");
        armWithTheBox(film, 16, 5);
        const QByteArray written = entry();
        destroyForms();
        createForms();
        Form1->armFor(QUrl::fromLocalFile(film), 16, 5, false, false, true);
        QVERIFY(loginBox()->isChecked());
        QCOMPARE(entry(), written);
        click(loginBox());
        QVERIFY(!QFile::exists(Autostart::entryPath()));

        // An entry of its own, not this showing's: left as it is.
        QFile other(Autostart::entryPath());
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("[Desktop Entry]\nExec=true\n");
        other.close();
        Form1->armFor(QUrl::fromLocalFile(film), 18, 0, false, false, false);
        QVERIFY(!loginBox()->isChecked());
        click(Form1->armedPanel()->cancelButton());
        QCOMPARE(entry(), QByteArray("[Desktop Entry]\nExec=true\n"));
    }
};

PUSTIFILM_TEST_MAIN(LoginTest)
#include "tst_login.moc"
