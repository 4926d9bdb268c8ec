// Minute-to-frame: from the instant the local clock turns hh:mm:00 to the
// film's first frame drawn in the main window, through the real scheduler,
// player and window. The clock is the real one moved so the minute comes a
// few seconds after each run starts.

#include "benchsupport.h"

#include "Unit1.h"
#include "Unit2.h"
#include "app/Application.h"
#include "player/MediaPlayer.h"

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
    double tick, handOver, load, total;
};

Run runOnce(const QString& film, bool changeFilmLate)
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
    if (!QTest::qWaitFor([&] { return !firstFrame.isNull(); }, 15000))
        std::fprintf(stderr, "no frame within 15 s\n");
    Run r{};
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_minute FILM [RUNS]\n");
        return 2;
    }
    const QString film = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    for (bool late : {false, true}) {
        std::vector<double> tick, handOver, load, total;
        for (int i = 0; i < runs; ++i) {
            const Run r = runOnce(film, late);
            tick.push_back(r.tick);
            handOver.push_back(r.handOver);
            load.push_back(r.load);
            total.push_back(r.total);
        }
        std::printf("\nminute-to-frame, %s\n", late ? "film changed in the last second (not prepared)" : "film prepared before the minute");
        print("  tick delay after hh:mm:00", tick, "ms");
        print("  hand-over to the player", handOver, "ms");
        print("  player load to first frame", load, "ms");
        print("  minute to first frame", total, "ms");
    }
    return 0;
}
