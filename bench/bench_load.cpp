// A film not prepared ahead: from setURL(film) to its first frame drawn in
// the main window, and how long the GUI thread is held meanwhile. The player
// is stopped first ("again": the same film loaded a second time), or another
// film is open out of sight ("replacing": the film was changed after the
// prepared one was opened), or another film plays ("playing"), or the player
// is stopped with the memory of the last film handed back, as after a long
// wait ("cold"). Each run prints the steady-clock instant of the call, for
// an outside observer (bench_watch) to time the film's pixels against:
// "run again|replacing|playing|cold start NS call MS frame MS stall MS",
// where call is how long setURL took, frame is when the first frame was
// painted and stall the longest the event loop went unserved until then.
// Usage: bench_load FILM OTHER_FILM [RUNS]

#include "benchsupport.h"

#include "Unit1.h"
#include "startup/Application.h"
#include "support/Guard.h"
#include "player/MediaPlayer.h"
#include "player/VideoView.h"

#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstdlib>

#include <malloc.h>

namespace {

struct Run {
    long long start;
    double call, frame, stall;
};

enum class Mode { Again, Replacing, Playing, Cold };

Run runOnce(MediaPlayer* player, const QString& film, const QString& other, Mode mode)
{
    if (mode == Mode::Replacing) {
        player->prepare(other);
        if (!QTest::qWaitFor([&] { return player->duration() > 0; }, 10000))
            std::fprintf(stderr, "the prepared film did not open\n");
        QTest::qWait(500);
    }
    if (mode == Mode::Playing) {
        player->setURL(other);
        const int frames = player->framesDrawn();
        if (!QTest::qWaitFor([&] { return player->framesDrawn() > frames + 10; }, 10000))
            std::fprintf(stderr, "the other film did not play\n");
    }
    if (mode == Mode::Cold)
        malloc_trim(0);

    Run r{};
    long long firstFrame = 0;
    // The first frame drawn after the call, whichever film it shows.
    const auto drawn = QObject::connect(player, &MediaPlayer::frameDrawn, player, [&] {
        if (r.start && !firstFrame)
            firstFrame = steadyNs();
    });
    // A timer due every millisecond: a late one is the loop held up.
    long long last = steadyNs(), stall = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const long long now = steadyNs();
        if (!firstFrame)
            stall = std::max(stall, now - last);
        last = now;
    });
    beat.start(1);
    QTest::qWait(50);

    r.start = steadyNs();
    guarded([&] { player->setURL(film); });
    const long long returned = steadyNs();
    stall = std::max(stall, returned - last);
    if (!QTest::qWaitFor([&] { return firstFrame != 0; }, 15000))
        std::fprintf(stderr, "no frame within 15 s\n");
    beat.stop();
    QObject::disconnect(drawn);
    r.call = double(returned - r.start) / 1e6;
    r.frame = double(firstFrame - r.start) / 1e6;
    r.stall = double(stall) / 1e6;

    // Painted is not yet on screen: give the observer time to see it, and
    // the stopped player time to clear the area.
    QTest::qWait(400);
    guarded([&] { player->setURL(QString()); });
    QTest::qWait(600);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_load FILM OTHER_FILM [RUNS]\n");
        return 2;
    }
    const QString film = QString::fromLocal8Bit(argv[1]);
    const QString other = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 10;
    openMainWindow();
    // Away from the scheduler: only the player is timed.
    QTest::qWait(500);
    MediaPlayer* player = Form1->plejer;
    // Once, so the first run does not pay for the player's first start.
    player->setURL(film);
    if (!QTest::qWaitFor([&] { return player->framesDrawn() > 0; }, 15000))
        std::fprintf(stderr, "no frame within 15 s\n");
    player->setURL(QString());
    QTest::qWait(600);
    // Alternating, so a change in the machine's load falls on every case.
    for (int i = 0; i < runs; ++i)
        for (auto [mode, name] : {std::pair{Mode::Again, "again"}, {Mode::Replacing, "replacing"}, {Mode::Playing, "playing"},
                                  {Mode::Cold, "cold"}}) {
            const Run r = runOnce(player, film, other, mode);
            std::printf("run %s start %lld call %.2f frame %.1f stall %.1f\n", name, r.start, r.call, r.frame, r.stall);
            std::fflush(stdout);
        }
    player->close();
    application()->destroyForms();
    return 0;
}
