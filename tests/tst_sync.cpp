// Screens armed for the same minute show the same frame, as the clock says:
// real copies of the program side by side on one X server, their films'
// frame numbers read from the screen between two readings of the clock.
// The program's clock is moved by libfaketime so that a minute is seconds
// away; one copy's steady clock, which paces a film without sound, runs
// fast through a preloaded shim, as a sound card's crystal that is off.

#include "numbered.h"
#include "process.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

constexpr int fps = 25;
constexpr int frameMsecs = 1000 / fps;
// How far ahead of the minute the copies are started: far more than it
// takes to put up their windows, even in a sanitizer build on a busy
// machine.
#if defined(__SANITIZE_ADDRESS__)
constexpr int leadSecs = 45;
#else
constexpr int leadSecs = 15;
#endif
// How many frames a screen may be off the clock, or the two apart: one, as
// a viewer sees it; a sanitizer build on a loaded machine paints a frame
// late now and then. The unheld copy ends 6 frames off either way.
#if defined(__SANITIZE_ADDRESS__)
constexpr int slackFrames = 2;
#else
constexpr int slackFrames = 1;
#endif
// Long enough for a steady clock 0.1 % fast to put a film 4.5 frames ahead
// if nothing took it up.
constexpr int watchSecs = 180;
// How long the player may take to come to the clock's frame once a film
// shows (the first look at half a second, a seek that waits for the clock).
constexpr int settleMsecs = 3000;
const char* const fakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Without a window manager a window's client area starts at its place:
// copies side by side, each player's picture at its layout place in it.
QPoint windowPlace(int copy) { return {copy * 640, 113}; }
QRect pictureArea(int copy) { return QRect(windowPlace(copy) + QPoint(35, 30), QSize(245, 200)); }

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(guardMsecs))
        return {};
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// What the frames of one watch came to.
struct Figures {
    int readings = 0;
    qint64 worstApart = 0;
    qint64 worstOff[2] = {0, 0};
    double sumMsecs[2] = {0, 0};
    double lowestMsecs[2] = {1e9, 1e9};
    double highestMsecs[2] = {-1e9, -1e9};
    // Each reading's clock and how far each copy was from it.
    std::vector<std::pair<qint64, double>> series[2];
    QString broken;
    // A copy's mean distance from the clock over the clock's fromMsecs to
    // untilMsecs.
    double meanMsecs(int copy, qint64 fromMsecs, qint64 untilMsecs) const
    {
        double sum = 0;
        int n = 0;
        for (const auto& [at, off] : series[copy])
            if (at >= fromMsecs && at < untilMsecs) {
                sum += off;
                ++n;
            }
        return n ? sum / n : 0;
    }
    QString text(int copies) const
    {
        QString t = QStringLiteral("%1 readings").arg(readings);
        for (int c = 0; c < copies; ++c)
            t += QStringLiteral("; copy %1 against the clock: mean %2 ms, from %3 to %4 ms, worst %5 frames")
                     .arg(c)
                     .arg(readings ? sumMsecs[c] / readings : 0, 0, 'f', 1)
                     .arg(lowestMsecs[c], 0, 'f', 0)
                     .arg(highestMsecs[c], 0, 'f', 0)
                     .arg(worstOff[c]);
        if (copies > 1)
            t += QStringLiteral("; copies at most %1 frames apart").arg(worstApart);
        if (!broken.isEmpty())
            t += QStringLiteral("; first out: ") + broken;
        return t;
    }
};

} // namespace

class SyncTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString film;
    std::vector<std::unique_ptr<QProcess>> programs;
    qint64 offsetMsecs = 0;
    qint64 minuteMsecs = 0;
    mutable int started = 0;

    // The time on the copies' clock, in milliseconds since the minute.
    qint64 sinceMinute() const { return QDateTime::currentMSecsSinceEpoch() + offsetMsecs - minuteMsecs; }
    // Sets the copies' clock to leadSecs before the next minute, or to
    // lateSecs after it, and gives the minute as the command line names it.
    QString armMinute(int lateSecs = 0)
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime minute = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addSecs(3600);
        minuteMsecs = minute.toMSecsSinceEpoch();
        // Whole seconds, as libfaketime takes them, rounded up: a copy
        // started now is that far into its lead, or late, at least.
        offsetMsecs = (now.msecsTo(minute.addSecs(lateSecs > 0 ? lateSecs : -leadSecs)) + 999) / 1000 * 1000;
        return minute.toString(QStringLiteral("hh:mm"));
    }
    QProcessEnvironment environment(bool fastClock, bool held) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QString preload = QStringLiteral(FAKETIME_PRELOAD);
        if (fastClock)
            preload.prepend(QStringLiteral(FASTCLOCK_LIBRARY ":"));
        env.insert(QStringLiteral("LD_PRELOAD"), preload);
        env.insert(QStringLiteral("FAKETIME"), QStringLiteral("%1%2").arg(offsetMsecs >= 0 ? "+" : "").arg(offsetMsecs / 1000));
        // Timers keep to the real steady clock; only the time of day moves.
        env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + ":verify_asan_link_order=0");
        // Each copy its own settings, never those of one before it.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config-%1").arg(++started)));
        if (!held)
            env.insert(QStringLiteral("PUSTIFILM_CLOCK_HOLD"), QStringLiteral("off"));
        return env;
    }
    // A copy started and its window put at its place: the window's id.
    QString startCopy(int copy, const QStringList& arguments, bool fastClock = false, bool held = true)
    {
        auto program = std::make_unique<QProcess>();
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->setProcessEnvironment(environment(fastClock, held));
        program->start(QStringLiteral(PUSTIFILM_BINARY), arguments);
        if (!program->waitForStarted(guardMsecs))
            return {};
        const QString pid = QString::number(program->processId());
        programs.push_back(std::move(program));
        QString window;
        (void)QTest::qWaitFor(
            [&] {
                window = run(QStringLiteral("xdotool"),
                             {"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Form1$"})
                             .section(QLatin1Char('\n'), 0, 0);
                return !window.isEmpty();
            },
            guardMsecs);
        if (window.isEmpty())
            return {};
        const QPoint place = windowPlace(copy);
        run(QStringLiteral("xdotool"), {"windowmove", "--sync", window, QString::number(place.x()), QString::number(place.y())});
        return window;
    }
    // Nothing but the copies' main windows on screen, each at its place: no
    // box stands over a picture that is read.
    void onlyTheCopiesShow(const QStringList& windows)
    {
        const QStringList shown = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "."})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList others;
        for (const QString& w : shown)
            if (!windows.contains(w))
                others << run(QStringLiteral("xdotool"), {"getwindowname", w});
        QVERIFY2(others.isEmpty(), qPrintable(QStringLiteral("also on screen: ") + others.join(QStringLiteral(", "))));
        for (int copy = 0; copy < windows.size(); ++copy) {
            const QString geometry = run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", windows[copy]});
            const QPoint place = windowPlace(copy);
            QVERIFY2(geometry.contains(QStringLiteral("X=%1\n").arg(place.x()))
                         && geometry.contains(QStringLiteral("Y=%1\n").arg(place.y())),
                     qPrintable(geometry));
        }
    }
    // The area that holds the pictures of copies 0 to copies - 1.
    static QRect readArea(int copies)
    {
        QRect area;
        for (int c = 0; c < copies; ++c)
            area |= pictureArea(c);
        return area;
    }
    static int frameOf(const numbered::Reading& reading, int copy, const QRect& read)
    {
        return numbered::frameIn(reading.screen, pictureArea(copy).translated(-read.topLeft()));
    }
    // Every copy's film on screen, as the clock goes on.
    bool filmsShow(int copies)
    {
        const QRect read = readArea(copies);
        return QTest::qWaitFor(
            [&] {
                const numbered::Reading r = numbered::readAgainst([this] { return sinceMinute(); }, read);
                for (int c = 0; c < copies; ++c)
                    if (frameOf(r, c, read) < 0)
                        return false;
                return true;
            },
            guardMsecs + std::max<qint64>(0, -sinceMinute()));
    }
    // Reads the copies from the clock's fromMsecs to its untilMsecs: each
    // within a frame of the clock's, and all within a frame of each
    // other. Stops at the first reading that is not, unless told to go on.
    Figures watch(int copies, qint64 fromMsecs, qint64 untilMsecs, bool toTheEnd = false)
    {
        Figures f;
        const QRect read = readArea(copies);
        const bool ended = QTest::qWaitFor(
            [&] {
                const numbered::Reading r = numbered::readAgainst([this] { return sinceMinute(); }, read);
                if (r.beforeMsecs < fromMsecs)
                    return false;
                int frames[2] = {-1, -1};
                for (int c = 0; c < copies; ++c) {
                    frames[c] = frameOf(r, c, read);
                    const qint64 off = r.framesOff(frames[c], fps);
                    const double ms = r.msecsOff(frames[c], fps);
                    f.sumMsecs[c] += ms;
                    f.series[c].emplace_back(r.beforeMsecs, ms);
                    f.lowestMsecs[c] = std::min(f.lowestMsecs[c], ms);
                    f.highestMsecs[c] = std::max(f.highestMsecs[c], ms);
                    if (std::abs(off) > std::abs(f.worstOff[c]))
                        f.worstOff[c] = off;
                }
                ++f.readings;
                if (copies > 1)
                    f.worstApart = std::max<qint64>(f.worstApart, std::abs(frames[0] - frames[1]));
                bool out = f.worstApart > slackFrames;
                for (int c = 0; c < copies; ++c)
                    out = out || frames[c] < 0 || std::abs(r.framesOff(frames[c], fps)) > slackFrames;
                if (out && f.broken.isEmpty()) {
                    f.broken = QStringLiteral("at %1 ms of the clock (frames %2 to %3) the screen showed %4")
                                   .arg(r.beforeMsecs)
                                   .arg(r.firstFrame(fps))
                                   .arg(r.lastFrame(fps))
                                   .arg(frames[0]);
                    if (copies > 1)
                        f.broken += QStringLiteral(" and %1").arg(frames[1]);
                }
                return (out && !toTheEnd) || r.afterMsecs >= untilMsecs;
            },
            int(untilMsecs - sinceMinute()) + guardMsecs);
        if (!ended && f.broken.isEmpty())
            f.broken = QStringLiteral("the screen was not read to the end");
        return f;
    }

    // Reads the first copy until it shows the clock's frame within one: the
    // clock then, or -1 if it never came.
    qint64 onTheClock()
    {
        const QRect read = pictureArea(0);
        qint64 at = -1;
        (void)QTest::qWaitFor(
            [&] {
                const numbered::Reading r = numbered::readAgainst([this] { return sinceMinute(); }, read);
                const int frame = numbered::frameIn(r.screen, QRect(QPoint(), read.size()));
                if (frame >= 0 && std::abs(r.framesOff(frame, fps)) <= 1)
                    at = r.afterMsecs;
                return at >= 0;
            },
            guardMsecs);
        return at;
    }
    // The first copy armed for the next minute, its film on screen and on
    // the clock, read for a while: its window.
    QString oneCopyOnTheClock()
    {
        const QString minute = armMinute();
        const QString window = startCopy(0, {"--at", minute, film});
        if (window.isEmpty() || !filmsShow(1))
            return {};
        const Figures f = watch(1, settleMsecs, settleMsecs + 2000);
        if (!f.broken.isEmpty()) {
            qWarning("%s", qPrintable(f.text(1)));
            return {};
        }
        return window;
    }
    pid_t pidOf(int copy) const { return pid_t(programs[size_t(copy)]->processId()); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY2(QFile::exists(QString::fromLatin1(fakeTime)), "libfaketime is not installed");
        film = dir.filePath(QStringLiteral("film.mkv"));
        QVERIFY(numbered::makeFilm(film, watchSecs + 30, fps));
    }
    void cleanup()
    {
        for (auto& program : programs) {
            if (program->state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(program->processId()), SIGCONT);
            program->terminate();
            if (!program->waitForFinished(guardMsecs)) {
                program->kill();
                program->waitForFinished(guardMsecs);
            }
        }
        programs.clear();
    }

    // Two copies armed for one minute, one of them on a steady clock 0.1 %
    // fast: over three minutes the screens keep within a frame of each
    // other and of the clock. With the correction taken out of the fast
    // one, the same row fails.
    void twoCopiesShowTheSameFrame_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("held to the clock") << true;
        QTest::newRow("not held") << false;
    }
    void twoCopiesShowTheSameFrame()
    {
        QFETCH(bool, held);
        const QString minute = armMinute();
        const QString plain = startCopy(0, {"--at", minute, film});
        QVERIFY(!plain.isEmpty());
        const QString fast = startCopy(1, {"--at", minute, film}, true, held);
        QVERIFY(!fast.isEmpty());
        QVERIFY2(sinceMinute() < 0, "the copies started after their minute");
        QVERIFY(filmsShow(2));
        onlyTheCopiesShow({plain, fast});
        const Figures f = watch(2, settleMsecs, qint64(watchSecs) * 1000, !held);
        qInfo("%s", qPrintable(f.text(2)));
        if (!held) {
            // Out by the skew, not only by a start a little off: it drifts
            // away by more than a frame over the watch.
            const double early = f.meanMsecs(1, settleMsecs, settleMsecs + 10000);
            const double late = f.meanMsecs(1, (watchSecs - 10) * 1000, watchSecs * 1000);
            qInfo("the fast copy went from %.1f to %.1f ms against the clock", early, late);
            QVERIFY2(late - early > frameMsecs, qPrintable(QStringLiteral("%1 to %2 ms").arg(early).arg(late)));
            QEXPECT_FAIL("not held", "the fast copy runs away from the clock", Abort);
        }
        QVERIFY2(f.broken.isEmpty(), qPrintable(f.text(2)));
    }

    // Joined seven seconds after its minute, the film comes to the clock's
    // frame soon after it shows, and keeps to it.
    void aJoinedShowingComesToTheClock()
    {
        const QString minute = armMinute(7);
        const QString window = startCopy(0, {"--at", minute, "--join", film});
        QVERIFY(!window.isEmpty());
        QVERIFY(filmsShow(1));
        const qint64 shown = sinceMinute();
        onlyTheCopiesShow({window});
        const qint64 first = onTheClock();
        qInfo("shown at %lld ms of the clock, first on its frame at %lld ms", shown, first);
        // Settled by three seconds after it showed, and kept to the clock.
        const Figures f = watch(1, shown + settleMsecs, shown + settleMsecs + 5000);
        QVERIFY2(f.broken.isEmpty(), qPrintable(f.text(1)));
    }

    // The program stopped for two seconds: within a second of going on,
    // its film is back on the clock's frame.
    void aStallIsTakenUp()
    {
        const QString window = oneCopyOnTheClock();
        QVERIFY(!window.isEmpty());
        onlyTheCopiesShow({window});
        QCOMPARE(::kill(pidOf(0), SIGSTOP), 0);
        const qint64 stopped = sinceMinute();
        // The stall's own length, by the clock; its picture stands still.
        const int still = numbered::frameOnScreen(pictureArea(0));
        bool stood = true;
        QVERIFY(QTest::qWaitFor(
            [&] {
                stood = stood && numbered::frameOnScreen(pictureArea(0)) == still;
                return sinceMinute() >= stopped + 2000;
            },
            2000 + guardMsecs));
        QCOMPARE(::kill(pidOf(0), SIGCONT), 0);
        const qint64 goneOn = sinceMinute();
        QVERIFY2(stood && still >= 0, "the picture moved while the program was stopped");
        const qint64 back = onTheClock();
        qInfo("stopped at %lld ms of the clock, went on at %lld, first on the clock's frame at %lld", stopped, goneOn, back);
        // Back within a second of going on, and kept to the clock.
        const Figures f = watch(1, goneOn + 1000, goneOn + 4000);
        QVERIFY2(f.broken.isEmpty(), qPrintable(f.text(1)));
    }

    // The user's pause is kept: the frame stays, and the film goes on from
    // it, behind the clock, rather than jump to the clock's frame.
    void aPauseIsTheUsers()
    {
        const QString window = oneCopyOnTheClock();
        QVERIFY(!window.isEmpty());
        onlyTheCopiesShow({window});
        xdotool({"windowfocus", "--sync", window, "key", "space"});
        // Paused: the same frame for longer than five frames take.
        int paused = -1;
        qint64 since = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const int frame = numbered::frameOnScreen(pictureArea(0));
                const qint64 now = sinceMinute();
                if (frame != paused) {
                    paused = frame;
                    since = now;
                }
                return paused >= 0 && now - since > 5 * frameMsecs;
            },
            guardMsecs));
        // Held for three seconds of the clock: longer than the player's
        // own look at the clock and a seek to it would take.
        const qint64 pausedAt = sinceMinute();
        bool stood = true;
        QVERIFY(QTest::qWaitFor(
            [&] {
                stood = stood && numbered::frameOnScreen(pictureArea(0)) == paused;
                return sinceMinute() >= pausedAt + 3000;
            },
            3000 + guardMsecs));
        QVERIFY2(stood, "the paused picture moved");
        xdotool({"windowfocus", "--sync", window, "key", "space"});
        const qint64 asked = sinceMinute();
        // From the paused frame on, at the film's pace, for three seconds:
        // never ahead of where it would be had it gone on at once.
        int frame = paused;
        QString jumped;
        QVERIFY(QTest::qWaitFor(
            [&] {
                frame = numbered::frameOnScreen(pictureArea(0));
                const qint64 now = sinceMinute();
                if (jumped.isEmpty() && (frame < paused || frame > paused + (now - asked) / frameMsecs + 2))
                    jumped = QStringLiteral("frame %1 at %2 ms after going on from frame %3").arg(frame).arg(now - asked).arg(paused);
                return now >= asked + 3000;
            },
            3000 + guardMsecs));
        QVERIFY2(jumped.isEmpty(), qPrintable(jumped));
        // It did go on.
        QVERIFY2(frame > paused + fps, qPrintable(QStringLiteral("frame %1 after %2").arg(frame).arg(paused)));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SyncTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sync.moc"
