// The showing set from outside the windows, through the real program: the
// command line arms it, and after a power cut the session's start (the
// autostart entry, run by GLib's own runner) joins it where it would be.
// The program's clock is moved by libfaketime, so a minute is seconds away;
// the film carries its frame number in its pixels, read from the X server.

#include "numbered.h"
#include "process.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr int fps = 10;
// How far ahead of the minute the program is started: far more than it
// takes to put up its window, even in a sanitizer build on a busy machine.
// And how far behind the clock a film may be once it starts: opening the
// film takes that long at most.
#if defined(__SANITIZE_ADDRESS__)
constexpr int leadSecs = 40;
constexpr int lagFrames = 3 * fps;
#else
constexpr int leadSecs = 15;
constexpr int lagFrames = fps;
#endif
const char* const fakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

} // namespace

class RestartTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString film;
    QProcess program;
    // Seconds the program's clock runs ahead of the real one.
    qint64 offsetSecs = 0;

    QDateTime fakeNow() const { return QDateTime::currentDateTime().addSecs(offsetSecs); }
    // The program's clock set so that a minute is leadSecs away: that
    // minute.
    QDateTime fakeClockBeforeAMinute()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime minute = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addSecs(3600);
        offsetSecs = now.secsTo(minute.addSecs(-leadSecs));
        return minute;
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAKETIME_PRELOAD));
        env.insert(QStringLiteral("FAKETIME"), QStringLiteral("%1%2").arg(offsetSecs >= 0 ? "+" : "").arg(offsetSecs));
        // Timers keep to the real steady clock; only the time of day moves.
        env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + ":verify_asan_link_order=0");
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        return env;
    }
    // Waits for the film to move on screen, and gives how far its frame is
    // from the clock's, in frames (below 0: behind): the screen read between
    // two readings of the clock.
    int frameAgainstTheClock(const QDateTime& minute, const QRect& area)
    {
        int first = -1, number = -1;
        numbered::Reading reading;
        const bool moving = QTest::qWaitFor(
            [&] {
                reading = numbered::readAgainst([&] { return minute.msecsTo(fakeNow()); }, area);
                number = numbered::frameIn(reading.screen, QRect(QPoint(), area.size()));
                if (first < 0)
                    first = number;
                return number >= 0 && first >= 0 && number > first;
            },
            guardMsecs);
        if (!moving)
            return 100000;
        // Up to a frame past the clock's, or behind it.
        const qint64 off = reading.framesOff(number, fps);
        return off > 0 ? int(std::max<qint64>(0, off - 1)) : int(off);
    }
    QString entryPath() const { return dir.filePath(QStringLiteral("config/autostart/pustifilm.desktop")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY2(QFile::exists(QString::fromLatin1(fakeTime)), "libfaketime is not installed");
        film = dir.filePath(QStringLiteral("naš \"film\" 100%.mkv"));
        QVERIFY(numbered::makeFilm(film, 100, fps));
        // What the program says is in the log beside what failed.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    void cleanup()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(guardMsecs);
        }
        QFile::remove(entryPath());
    }

    // Each bad command line is answered at once, before a display is
    // looked for: none is there.
    void aBadCommandLineEndsWithCode2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("no such hour") << QStringList{"--at", "25:00", "film.avi"} << "„25:00“ nije vreme za --at";
        QTest::newRow("an hour alone") << QStringList{"--at", "7", "film.avi"} << "„7“ nije vreme za --at";
        QTest::newRow("one digit of minutes") << QStringList{"--at=20:5", "film.avi"} << "„20:5“ nije vreme za --at";
        QTest::newRow("no time") << QStringList{"--at"} << "opciji --at treba vreme";
        QTest::newRow("no film") << QStringList{"--at", "20:00"} << "uz --at treba navesti film";
        QTest::newRow("join alone") << QStringList{"--join", "film.avi"} << "--join važi samo uz --at";
        QTest::newRow("daily alone") << QStringList{"--daily", "film.avi"} << "--daily važi samo uz --at";
        QTest::newRow("fullscreen alone") << QStringList{"--fullscreen", "film.avi"} << "--fullscreen važi samo uz --at";
    }
    void aBadCommandLineEndsWithCode2()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PUSTIFILM_BINARY), arguments);
        QVERIFY(p.waitForFinished(guardMsecs));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("pustifilm: ") + said), qPrintable(err));
        QVERIFY(err.contains(QStringLiteral("Pomoć: pustifilm --help")));
    }

    // Armed by --at for the next minute, the film plays from its start at
    // that minute, in the window or over the whole screen.
    void theCommandLineArmsForTheMinute_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("in the window") << false;
        QTest::newRow("fullscreen") << true;
    }
    void theCommandLineArmsForTheMinute()
    {
        QFETCH(bool, fullScreen);
        const QDateTime minute = fakeClockBeforeAMinute();
        QStringList arguments{"--at", minute.toString(QStringLiteral("hh:mm")), film};
        if (fullScreen)
            arguments.prepend(QStringLiteral("--fullscreen"));
        program.setProcessEnvironment(environment());
        program.start(QStringLiteral(PUSTIFILM_BINARY), arguments);
        QVERIFY(program.waitForStarted(guardMsecs));
        QVERIFY(!findWindow(QStringLiteral("Form1")).isEmpty());
        // Nothing before the minute: the area's countdown, no film.
        QVERIFY2(fakeNow() < minute, qPrintable(fakeNow().toString() + " " + minute.toString()));
        // The player's picture in the main window at its layout place (no
        // window manager here), or the whole screen.
        const QRect area = fullScreen ? QGuiApplication::primaryScreen()->geometry() : QRect(257, 143, 245, 200);
        QCOMPARE(numbered::frameOnScreen(area), -1);
        const int off = frameAgainstTheClock(minute, area);
        QVERIFY2(off <= 0 && off >= -lagFrames, qPrintable(QStringLiteral("the film is %1 frames off the clock").arg(off)));
    }

    // A power cut a few seconds into a daily showing, then the session's
    // start: the entry the box wrote brings the film back where it would
    // be by now, over the whole screen.
    void aPowerCutJoinsTheShowingAtItsPlace()
    {
        const QDateTime minute = fakeClockBeforeAMinute();
        program.setProcessEnvironment(environment());
        program.start(QStringLiteral(PUSTIFILM_BINARY),
                      {"--at", minute.toString(QStringLiteral("hh:mm")), "--daily", "--fullscreen", film});
        QVERIFY(program.waitForStarted(guardMsecs));
        const QString window = findWindow(QStringLiteral("Form1"));
        QVERIFY(!window.isEmpty());
        xdotool({"windowfocus", "--sync", window, "key", "alt+p"});
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(entryPath()); }, guardMsecs));
        QVERIFY(fakeNow() < minute);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int first = frameAgainstTheClock(minute, screen);
        QVERIFY2(first <= 0 && first >= -lagFrames, qPrintable(QString::number(first)));
        // Some seconds into the film, the power goes.
        QVERIFY(QTest::qWaitFor([&] { return numbered::frameOnScreen(screen) >= 3 * fps; }, guardMsecs));
        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(guardMsecs));
        QVERIFY(windowGone(QStringLiteral("Form1")));

        QProcess gio;
        gio.setProcessEnvironment(environment());
        // The program it starts keeps gio's output. Pipes of gio's own close
        // as gio ends, and the program's first line after that would end it
        // (SIGPIPE) with no word: ours stay open, and what it says is logged.
        gio.setProcessChannelMode(QProcess::ForwardedChannels);
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), entryPath()});
        QVERIFY(gio.waitForFinished(guardMsecs));
        QCOMPARE(gio.exitCode(), 0);
        const QString again = findWindow(QStringLiteral("Form1"));
        QVERIFY(!again.isEmpty());
        // Opened where the clock was when it was read, the film is then put
        // on the clock's frame by the hold (a seek that waits on the frame it
        // found): judged once it has had three seconds of the clock to be.
        QVERIFY(QTest::qWaitFor([&] { return numbered::frameOnScreen(screen) >= 0; }, guardMsecs));
        const QDateTime settled = fakeNow().addSecs(3);
        QVERIFY(QTest::qWaitFor([&] { return fakeNow() >= settled; }, guardMsecs));
        const int off = frameAgainstTheClock(minute, screen);
        QProcess pid;
        pid.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), again});
        pid.waitForFinished(guardMsecs);
        const int joined = QString::fromLatin1(pid.readAllStandardOutput()).trimmed().toInt();
        QVERIFY(joined > 0);
        ::kill(joined, SIGTERM);
        QVERIFY(windowGone(QStringLiteral("Form1")));
        QVERIFY2(off <= 0 && off >= -lagFrames, qPrintable(QStringLiteral("joined %1 frames off the clock").arg(off)));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    RestartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_restart.moc"
