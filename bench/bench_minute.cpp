// Minute-to-frame, the program's side: the real scheduler, player and main
// window, on the real clock moved so the set minute comes a few seconds
// after each run starts. Each run prints the instant the clock turns
// hh:mm:00 on the steady clock, for an outside observer (bench_watch) to
// time the film's pixels against, and the program's own view of the parts:
// "run prepared|late boundary NS tick MS handover MS load MS total MS".
// --fullscreen: the showing chosen in fullscreen ("Preko celog ekrana").
// Usage: bench_minute [--fullscreen] FILM [RUNS]

#include "benchsupport.h"

#include "Unit1.h"
#include "Unit2.h"
#include "startup/Application.h"
#include "player/MediaPlayer.h"
#include "windows/ArmedPanel.h"

#include <QCheckBox>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Notes the first reading that falls inside the set minute: the tick that fires.
class WatchingClock final : public Clock {
public:
    OffsetClock base;
    QDateTime boundary;
    mutable QDateTime firing;
    QDateTime now() const override
    {
        const QDateTime t = base.now();
        if (firing.isNull() && t >= boundary)
            firing = t;
        return t;
    }
};

struct Run {
    long long boundaryNs;
    double tick, handOver, load, total;
};

// The steady-clock instant at which a clock moved by offsetMsecs shows t.
long long steadyNsAt(const QDateTime& t, qint64 offsetMsecs)
{
    using namespace std::chrono;
    const long long mono = steadyNs();
    const long long real = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return mono + ((t.toMSecsSinceEpoch() - offsetMsecs) * 1000000LL - real);
}

Run runOnce(const QString& film, bool changeFilmLate, bool fullScreen)
{
    WatchingClock clock;
    const QDateTime real = QDateTime::currentDateTime();
    // Now shows 10:14:56.300; the set minute 10:15 comes in 3.7 s.
    const QDateTime shown(real.date(), QTime(10, 14, 56, 300));
    clock.base.offsetMsecs = real.msecsTo(shown);
    clock.boundary = QDateTime(real.date(), QTime(10, 15));
    setClock(&clock);

    openMainWindow();
    Form1->film = film;
    Form2->sat = 10;
    Form2->minut = 15;
    Form1->armScheduler();
    Form1->armedPanel()->fullScreenBox()->setChecked(fullScreen);
    if (changeFilmLate) {
        // A film chosen in the last second is not the prepared one.
        // The same file under another name, so the prepared one does not match.
        const QFileInfo info(film);
        const QString other = info.path() + QStringLiteral("/./") + info.fileName();
        QTimer::singleShot(clock.base.now().msecsTo(clock.boundary) - 500, Form1, [other] { Form1->film = other; });
    }

    QDateTime handedOver, firstFrame;
    QObject::connect(Form1->Timer1, &QTimer::timeout, Form1, [&] {
        if (!Form1->isArmed() && handedOver.isNull())
            handedOver = clock.base.now();
    });
    QObject::connect(Form1->plejer, &MediaPlayer::frameDrawn, Form1, [&] {
        if (firstFrame.isNull())
            firstFrame = clock.base.now();
    });
    Run r{};
    r.boundaryNs = steadyNsAt(clock.boundary, clock.base.offsetMsecs);
    if (!runLoopUntil([&] { return !firstFrame.isNull(); }, 15000))
        std::fprintf(stderr, "no frame within 15 s\n");
    // Painted is not yet on screen: give the observer time to see it.
    runLoopUntil([] { return false; }, 300);
    r.tick = double(clock.boundary.msecsTo(clock.firing));
    r.handOver = double(clock.firing.msecsTo(handedOver));
    r.load = double(handedOver.msecsTo(firstFrame));
    r.total = double(clock.boundary.msecsTo(firstFrame));
    application()->destroyForms();
    setClock(nullptr);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool fullScreen = args.removeAll(QStringLiteral("--fullscreen")) > 0;
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_minute [--fullscreen] FILM [RUNS]\n");
        return 2;
    }
    const QString film = args[0];
    const int runs = args.size() > 1 ? args[1].toInt() : 7;
    for (bool late : {false, true}) {
        for (int i = 0; i < runs; ++i) {
            const Run r = runOnce(film, late, fullScreen);
            std::printf("run %s boundary %lld tick %.1f handover %.1f load %.1f total %.1f\n",
                        late ? "late" : "prepared", r.boundaryNs, r.tick, r.handOver, r.load, r.total);
            std::fflush(stdout);
        }
    }
    return 0;
}
