// Copies of the program held to one clock, read from the screen: eight real
// copies armed for one minute on one X server (1920 x 1080), in four pairs
// over a long numbered film (tests/numbered.h):
//   both on the true clock, both held;
//   one on a steady clock 0.1 % fast (the tests' preloaded shim), both held;
//   the same with the fast one not held (PUSTIFILM_CLOCK_HOLD=off);
//   both on the true clock, one not held: the CPU the hold costs.
// Prints, per pair, the largest difference between the two copies and
// between each and the clock, in frames, with each copy's mean against the
// clock in milliseconds; the CPU of each copy (user + system, from /proc)
// per second of film; and ratios. Never fails on a slow machine.
//
// Usage: bench_sync [MINUTES]   (10 unless given; run under an X server)

#include "tests/numbered.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One frame lasts 40 ms. The film is made at this rate, and every conversion between frames and
// clock time below uses it.
constexpr int fps = 25;
// Seconds the copies' clock shows before the set minute when the first copy starts; all eight must
// be started, found and moved within it.
constexpr int leadSecs = 25;
// From the minute to the first reading: the players' own start is the
// tests' to judge.
constexpr int settleSecs = 5;
const char* const fakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// One running copy, what sets it apart, and its tallies. Only readings in which its picture could
// be read enter the sums and counts.
struct Copy {
    bool fast = false;
    bool held = true;
    std::unique_ptr<QProcess> process;
    // In screen coordinates, not relative to the window.
    QRect area;
    double cpuFrom = 0;
    double cpuTo = 0;
    // Signed, but chosen by magnitude, so the table shows on which side of the clock the largest
    // difference lay.
    qint64 worstOff = 0;
    double sumMsecs = 0;
    int read = 0;
    // The last minute alone: where a copy that drifts has got to.
    double lastSumMsecs = 0;
    int lastRead = 0;
};

// a and b are indexes into the vector of copies.
struct Pair {
    const char* name;
    int a, b;
    qint64 worstApart = 0;
};

// NaN when the process cannot be read, so the gap shows in the printed figures instead of passing
// for zero CPU.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nan("");
    const QByteArray text = stat.readAll();
    // The program's name stands in brackets and may itself hold blanks or brackets, so fields are
    // counted from the last bracket. Skipping ") " makes the state field 0, with user and system
    // ticks at 11 and 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nan("");
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Blocks for up to 30 s. A program that cannot be started gives an empty string, the same as one
// that printed nothing.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

} // namespace

// The copies are started and placed one by one, left to reach their common minute, read together
// until the span ends, measured for CPU, and only then stopped.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and so becomes one minute.
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // Declared before the copies, so the film and their settings are removed only after the
    // processes are gone.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString film = dir.filePath(QStringLiteral("film.mkv"));
    QElapsedTimer made;
    made.start();
    // Longer than the readings last, so no copy reaches the end while being read: 10 minutes give
    // 635 s of film, with the last reading at about 600 s.
    if (!numbered::makeFilm(film, minutes * 60 + settleSecs + 30, fps)) {
        std::fprintf(stderr, "bench_sync: the film could not be made\n");
        return 1;
    }
    std::printf("bench_sync: %d minutes of a numbered film at %d frames a second (made in %.0f s), %d cores, "
                "load average %s\n",
                minutes, fps, made.elapsed() / 1000.0, QThread::idealThreadCount(),
                qPrintable(run(QStringLiteral("cat"), {"/proc/loadavg"}).section(QLatin1Char(' '), 0, 2)));
    std::fflush(stdout);

    std::vector<Copy> copies(8);
    // Set by index, which must agree with the pairs below: 3 and 5 are the second copies of the
    // middle pairs, 5 and 7 the ones not held.
    copies[3].fast = copies[5].fast = true;
    copies[5].held = copies[7].held = false;
    std::vector<Pair> pairs{{"true clocks, both held", 0, 1},
                            {"one steady clock 0.1 % fast, both held", 2, 3},
                            {"one steady clock 0.1 % fast, that one not held", 4, 5},
                            {"true clocks, one not held", 6, 7}};

    const QDateTime now = QDateTime::currentDateTime();
    // A whole minute about an hour ahead, which keeps the offset positive. At 14:07:40.3 it is
    // 15:07:00.
    const QDateTime minute = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addSecs(3600);
    // Rounded up to whole seconds because the copies are given whole seconds, and this program
    // must use the same offset. From 14:07:40.3 to 15:06:35 is 3534.7 s, so 3535 s, and the
    // copies' clock starts at 15:06:35.3.
    const qint64 offsetMsecs = (now.msecsTo(minute.addSecs(-leadSecs)) + 999) / 1000 * 1000;
    // Milliseconds past the set minute on the copies' shifted clock, negative before it. This
    // process runs on the real clock, so it adds the offset itself.
    const auto sinceMinute = [&] { return QDateTime::currentMSecsSinceEpoch() + offsetMsecs - minute.toMSecsSinceEpoch(); };

    for (size_t i = 0; i < copies.size(); ++i) {
        Copy& c = copies[i];
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The loader searches preloaded libraries in order, so the fast clock's functions are
        // found ahead of libfaketime's.
        env.insert(QStringLiteral("LD_PRELOAD"),
                   (c.fast ? QStringLiteral(FASTCLOCK_LIBRARY ":") : QString()) + QString::fromLatin1(fakeTime));
        env.insert(QStringLiteral("FAKETIME"), QStringLiteral("+%1").arg(offsetMsecs / 1000));
        // Only the wall clock is to be shifted; the steady clock stays as it is, apart from the
        // fast shim.
        env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        // A settings directory each, so no copy reads or writes another's.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config-%1").arg(i)));
        if (!c.held)
            env.insert(QStringLiteral("PUSTIFILM_CLOCK_HOLD"), QStringLiteral("off"));
        c.process = std::make_unique<QProcess>();
        c.process->setProcessEnvironment(env);
        c.process->setProcessChannelMode(QProcess::ForwardedChannels);
        c.process->start(QStringLiteral(PUSTIFILM_BINARY), {"--at", minute.toString(QStringLiteral("hh:mm")), film});
        c.process->waitForStarted(30000);
        const QString pid = QString::number(c.process->processId());
        QString window;
        QElapsedTimer searching;
        searching.start();
        // The window appears some time after the process starts, so it is searched for repeatedly.
        // With --all, both the process and the name must match.
        while (window.isEmpty() && searching.elapsed() < 30000) {
            window = run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Form1$"})
                         .section(QLatin1Char('\n'), 0, 0);
            if (window.isEmpty())
                QThread::msleep(50);
        }
        // Three across, three down, apart: each copy raises its window at
        // the minute, so none may cover another's picture. Read where each
        // window is.
        const QPoint place(int(i % 3) * 640, 10 + int(i / 3) * 350);
        run(QStringLiteral("xdotool"), {"windowmove", "--sync", window, QString::number(place.x()), QString::number(place.y())});
        const QString geometry = run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window});
        const auto value = [&](const char* key) {
            return geometry.section(QLatin1String(key), 1, 1).section(QLatin1Char('\n'), 0, 0).toInt();
        };
        // Taken from where the window really is, so a window manager that shifts it does not spoil
        // the reading; the line below only reports the shift. Copy 4, placed at 640,360, is read
        // from 675,390.
        c.area = QRect(QPoint(value("X="), value("Y=")) + QPoint(35, 30), QSize(245, 200));
        if (c.area.topLeft() != place + QPoint(35, 30))
            std::printf("   copy %zu is at %d,%d, not %d,%d\n", i, c.area.x() - 35, c.area.y() - 30, place.x(), place.y());
    }
    if (sinceMinute() >= 0)
        std::printf("   the copies took past their minute to start: figures from a late start\n");

    // The smallest rectangle around all eight pictures, so one reading of the screen covers every
    // copy and they can be compared with each other.
    QRect read;
    for (const Copy& c : copies)
        read |= c.area;
    const qint64 from = settleSecs * 1000;
    const qint64 until = qint64(minutes) * 60000;
    while (sinceMinute() < from)
        QThread::msleep(20);
    for (Copy& c : copies)
        c.cpuFrom = cpuSeconds(c.process->processId());
    const qint64 cpuFromMsecs = sinceMinute();
    int readings = 0;
    int unread = 0;
    qint64 nextNote = 60000;
    while (sinceMinute() < until) {
        const numbered::Reading r = numbered::readAgainst(sinceMinute, read);
        std::vector<int> frames;
        for (Copy& c : copies) {
            // The reading's image starts at the rectangle's corner, not the screen's: with all
            // windows in place, copy 4's 675,390 becomes 640,350. A negative frame means the
            // picture could not be read.
            const int frame = numbered::frameIn(r.screen, c.area.translated(-read.topLeft()));
            // Stored even when unread, so that positions here still match the copies' indexes.
            frames.push_back(frame);
            if (frame < 0)
                continue;
            const qint64 off = r.framesOff(frame, fps);
            if (std::abs(off) > std::abs(c.worstOff))
                c.worstOff = off;
            c.sumMsecs += r.msecsOff(frame, fps);
            ++c.read;
            // In a one-minute run this holds for every reading, and both means come out the same.
            if (r.beforeMsecs >= until - 60000) {
                c.lastSumMsecs += r.msecsOff(frame, fps);
                ++c.lastRead;
            }
        }
        unread += std::count(frames.begin(), frames.end(), -1);
        // Both numbers come from the same reading, so this difference does not depend on the clock
        // at all.
        for (Pair& p : pairs)
            if (frames[size_t(p.a)] >= 0 && frames[size_t(p.b)] >= 0)
                p.worstApart = std::max<qint64>(p.worstApart, std::abs(frames[size_t(p.a)] - frames[size_t(p.b)]));
        ++readings;
        if (r.beforeMsecs >= nextNote) {
            std::printf("   %lld s:", r.beforeMsecs / 1000);
            for (const Pair& p : pairs)
                std::printf(" %lld", p.worstApart);
            std::printf(" frames apart at most so far\n");
            std::fflush(stdout);
            nextNote += 60000;
        }
        QThread::msleep(10);
    }
    const double cpuSpan = (sinceMinute() - cpuFromMsecs) / 1000.0;
    // Before the copies are stopped: a finished process leaves nothing to read in /proc.
    for (Copy& c : copies)
        c.cpuTo = cpuSeconds(c.process->processId());
    for (Copy& c : copies) {
        c.process->terminate();
        if (!c.process->waitForFinished(30000))
            c.process->kill();
        c.process->waitForFinished(30000);
    }

    std::printf("\n%d readings of all eight pictures from %d s to %d min of the clock (%d pictures not read)\n\n",
                readings, settleSecs, minutes, unread);
    std::printf("| pair | copies apart, frames | first copy vs clock: largest, frames (mean; last minute, ms) |"
                " second copy vs clock: largest, frames (mean; last minute, ms) |\n");
    std::printf("|---|---|---|---|\n");
    // A copy that was never read shows 0.0, which is then no sign of being on time.
    const auto mean = [](const Copy& c) { return c.read ? c.sumMsecs / c.read : 0.0; };
    const auto last = [](const Copy& c) { return c.lastRead ? c.lastSumMsecs / c.lastRead : 0.0; };
    for (const Pair& p : pairs) {
        const Copy& a = copies[size_t(p.a)];
        const Copy& b = copies[size_t(p.b)];
        std::printf("| %s | %lld | %lld (%.1f; %.1f) | %lld (%.1f; %.1f) |\n", p.name, p.worstApart, a.worstOff, mean(a),
                    last(a), b.worstOff, mean(b), last(b));
    }
    std::printf("\nCPU (user + system) per second of film, over %.0f s:\n", cpuSpan);
    for (size_t i = 0; i < copies.size(); ++i)
        std::printf("   copy %zu (%s, %s): %.4f s/s\n", i, copies[i].fast ? "fast clock" : "true clock",
                    copies[i].held ? "held" : "not held", (copies[i].cpuTo - copies[i].cpuFrom) / cpuSpan);
    const auto cpu = [&](size_t i) { return (copies[i].cpuTo - copies[i].cpuFrom) / cpuSpan; };
    // Held copies from the two pairs without a fast clock; 2 and 4 run beside one and are left
    // out.
    const double heldTrue = (cpu(0) + cpu(1) + cpu(6)) / 3;
    std::printf("\nratios:\n");
    // Above 1 the hold costs CPU: 1.050 would be 5 % more.
    std::printf("   CPU held / not held, side by side on true clocks (copies 6 / 7): %.3f\n", cpu(6) / cpu(7));
    std::printf("   CPU held on true clocks (mean of copies 0, 1, 6) / not held (copy 7): %.3f\n", heldTrue / cpu(7));
    std::printf("   CPU held on the fast clock / held on the true clock beside it (copies 3 / 2): %.3f\n", cpu(3) / cpu(2));
    std::printf("   copies apart on a fast clock, held / not held: %lld / %lld frames\n", pairs[1].worstApart,
                pairs[2].worstApart);
    // A clock 0.1 % fast gains 1 ms a second, so 600 ms, or 15 frames, in ten minutes: the scale
    // to judge these two figures by.
    std::printf("   the fast copy against the clock in the last minute, held / not held: %.1f / %.1f ms\n",
                last(copies[3]), last(copies[5]));
    return 0;
}
