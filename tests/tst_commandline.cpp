// The program's command line, on the real binary: a film given there is the
// chosen film, a bad one gets the error box over the window, and help,
// the version and wrong arguments answer on the terminal.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "process.h"

namespace {

const QString media = QStringLiteral(TEST_MEDIA_DIR);

// The share of strongly coloured pixels in the player's video area on
// screen: the test film is colour bars, the idle area black and grey.
double colourInVideoArea()
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, 222 + 35, 113 + 30, 245, 190).toImage();
    int coloured = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3, ++all)
            coloured += QColor(shot.pixel(x, y)).hsvSaturation() > 120;
    return all ? double(coloured) / all : 0;
}

// The buses libdbus starts for a display, dbus-launch and the daemon it
// forks for the session, that carry this mark in their environment (so
// others' on the same machine do not count): pid and command line.
QStringList autolaunchedBuses(const QByteArray& mark)
{
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!file.open(QIODevice::ReadOnly) || !environment.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = file.readAll().split('\0');
        const QByteArray name = args.value(0).mid(args.value(0).lastIndexOf('/') + 1);
        const bool bus = name == "dbus-launch" || (name == "dbus-daemon" && args.contains("--fork") && args.contains("--session"));
        if (bus && environment.readAll().split('\0').contains(mark))
            found << pid + QLatin1Char(' ') + QString::fromLocal8Bit(args.join(' '));
    }
    return found;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
    QProcess program;

    void start(const QStringList& arguments, const QString& workingDirectory = {})
    {
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setWorkingDirectory(workingDirectory);
        program.start(QStringLiteral(PUSTIFILM_BINARY), arguments);
        QVERIFY(program.waitForStarted(guardMsecs));
    }
    void endNormally()
    {
        program.terminate();
        QVERIFY(program.waitForFinished(guardMsecs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

private slots:
    void cleanup()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(guardMsecs);
        }
    }

    void answersOnTheTerminal_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << true << 0 << "Upotreba: pustifilm [FILM]\n" << "";
        QTest::newRow("-h without a display") << QStringList{"-h"} << false << 0 << "Upotreba: pustifilm [FILM]\n" << "";
        QTest::newRow("--version") << QStringList{"--version"} << true << 0 << "pustifilm 1.0\n" << "";
        QTest::newRow("an unknown option") << QStringList{"--loop", "clip.avi"} << true << 2 << ""
                                           << "pustifilm: nepoznata opcija „--loop“.\nPomoć: pustifilm --help\n";
        QTest::newRow("an unknown option without a display")
            << QStringList{"--loop"} << false << 2 << ""
            << "pustifilm: nepoznata opcija „--loop“.\nPomoć: pustifilm --help\n";
        QTest::newRow("two films without a display")
            << QStringList{"-display", ":99", "a.avi", "b.avi"} << false << 2 << ""
            << "pustifilm: zadato je više filmova (a.avi, b.avi), a pušta se jedan: navedite samo jedan.\n"
               "Pomoć: pustifilm --help\n";
        QTest::newRow("Qt's options are Qt's")
            << QStringList{"-platform", "xcb", "-x"} << true << 2 << ""
            << "pustifilm: nepoznata opcija „-x“.\nPomoć: pustifilm --help\n";
        QTest::newRow("two films") << QStringList{"a.avi", "b.avi"} << true << 2 << ""
                                   << "pustifilm: zadato je više filmova (a.avi, b.avi), a pušta se jedan: navedite "
                                      "samo jedan.\nPomoć: pustifilm --help\n";
    }
    void answersOnTheTerminal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!display) {
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PUSTIFILM_BINARY), arguments);
        QVERIFY(p.waitForFinished(guardMsecs));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), code);
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut == out || (out.endsWith('\n') && stdOut.startsWith(out)),
                 qPrintable(stdOut));
        // Answered before Qt starts: nothing but our own words.
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr == err, qPrintable(stdErr));
    }

    // Where no session bus is named and none is in the runtime folder,
    // the program goes on without one: it never starts a bus of its own
    // (with dbus-x11 installed, libdbus would), which would outlive it.
    void startsNoBusOfItsOwn()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QString pid = QString::number(QCoreApplication::applicationPid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("PUSTIFILM_BUS_PROBE"), pid);
        program.setProcessEnvironment(env);
        start({QStringLiteral("clip.avi")}, media);
        // The accessibility bridge and the player's core ask for a bus as
        // the window is made, before it shows; whatever the program asks on
        // its way out has been asked once it has ended.
        QVERIFY(!findWindow(QStringLiteral("Form1")).isEmpty());
        endNormally();
        program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        const QStringList started = autolaunchedBuses("PUSTIFILM_BUS_PROBE=" + pid.toLatin1());
        QVERIFY2(started.isEmpty(), qPrintable(QStringLiteral("a bus was started: ") + started.join(QStringLiteral("; "))));
    }

    // Given as a path or a URL, the film plays at the time set in the
    // window, as if chosen in the dialog.
    // A name with a byte that is not UTF-8 is given as the system has it,
    // the byte written \377 here (octal, for printf).
    void aFilmGivenPlaysAtTheSetTime_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("a relative path") << QStringList{"clip.avi"};
        QTest::newRow("a file URL after Qt's options")
            << QStringList{"-platform", "xcb", QUrl::fromLocalFile(media + "/clip.avi").toString()};
        QTest::newRow("a file://localhost/ URL") << QStringList{"file://localhost" + media + "/clip.avi"};
        QTest::newRow("a 0xFF byte in the name") << QStringList{"%1/a\\377.avi"};
        QTest::newRow("a 0xFF byte in a relative name") << QStringList{"a\\377.avi"};
        QTest::newRow("a 0xFF byte in a URL") << QStringList{"file://%1/a%FF.avi"};
    }
    void aFilmGivenPlaysAtTheSetTime()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        const QByteArray named = QFile::encodeName(dir.path()) + "/a\xff.avi";
        QCOMPARE(::symlink(QFile::encodeName(media + "/clip.avi").constData(), named.constData()), 0);
        // By its bytes: the folder's own removal reads the name as UTF-8,
        // misses it and leaves the folder behind.
        const auto unlinked = qScopeGuard([&] { ::unlink(named.constData()); });
        if (arguments.constFirst().contains(QLatin1Char('%')) || arguments.constFirst().contains(QLatin1Char('\\'))) {
            // Through printf, which writes the bytes.
            const QString film = QString(arguments.constFirst())
                                     .replace(QStringLiteral("%1"), dir.path())
                                     .replace(QStringLiteral("%FF"), QStringLiteral("%%FF"));
            program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            program.setWorkingDirectory(dir.path());
            program.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf \"$1\")\""),
                                                 QStringLiteral(PUSTIFILM_BINARY), film});
            QVERIFY(program.waitForStarted(guardMsecs));
        } else {
            start(arguments, media);
        }
        QVERIFY(!findWindow(QStringLiteral("Form1")).isEmpty());
        QCOMPARE(colourInVideoArea(), 0.0);
        // Confirm the preset time well inside its minute, so it is due at
        // the next tick (the real clock's second, waited for).
        QTRY_VERIFY(QTime::currentTime().second() < 45);
        const QTime opened = QTime::currentTime();
        // The film is taken from the event loop before the first click:
        // once the time window is up, a bad film's error box would be too.
        clickInMainWindow(400, 80);
        QVERIFY(!findWindow(QStringLiteral("Pode.*avanje vremena")).isEmpty());
        QVERIFY(findWindow(QStringLiteral("Pustifilm"), 0).isEmpty());
        // OK sits at 75,75 (75 × 25) in the time window at 804,115.
        xdotool({"mousemove", "910", "200", "mousemove", "916", "202", "click", "1"});
        const QString message = findWindow(QStringLiteral("Pustifilm"));
        QVERIFY(!message.isEmpty());
        // Preset to the minute it opened in, confirmed within it.
        QVERIFY2(QTime::currentTime().minute() == opened.minute(),
                 qPrintable(QStringLiteral("the time window opened at %1 and was confirmed at %2")
                                .arg(opened.toString(), QTime::currentTime().toString())));
        xdotool({"windowfocus", "--sync", message});
        xdotool({"key", "Return"});
        QVERIFY(windowGone(QStringLiteral("Pustifilm")));
        QVERIFY(QTest::qWaitFor([] { return colourInVideoArea() > 0.3; }, guardMsecs));
        endNormally();
    }

    // A film that cannot be taken: the error box comes over the main
    // window, and the program goes on without a film.
    void aBadFilmGetsTheErrorBox_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("a missing file") << QStringList{"/nema/film.avi"};
        QTest::newRow("a folder") << QStringList{media};
        QTest::newRow("not on this computer") << QStringList{"https://example.org/film.avi"};
        QTest::newRow("a file URL of another computer") << QStringList{"file://drugiracunar" + media + "/clip.avi"};
        QTest::newRow("a name with a dash, after --") << QStringList{"--", "-nema.avi"};
    }
    void aBadFilmGetsTheErrorBox()
    {
        QFETCH(QStringList, arguments);
        start(arguments, media);
        QVERIFY(!findWindow(QStringLiteral("Form1")).isEmpty());
        const QString box = findWindow(QStringLiteral("Pustifilm"));
        QVERIFY(!box.isEmpty());
        xdotool({"windowfocus", "--sync", box});
        xdotool({"key", "Return"});
        QVERIFY(windowGone(QStringLiteral("Pustifilm")));
        // It takes the next click: the time window opens.
        clickInMainWindow(400, 80);
        QVERIFY(!findWindow(QStringLiteral("Pode.*avanje vremena")).isEmpty());
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(!findWindow(QStringLiteral("Form1"), 0).isEmpty());
        endNormally();
    }
};

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
