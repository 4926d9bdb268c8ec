// Playback cost: CPU per second of playing a film in the player area or in
// fullscreen, with the frames drawn and dropped by the player's own count.
// Usage: bench_playback FILM SECONDS area|fullscreen [--pause]
// Prints "measuring" when the span starts, then "video WxH cpu S drawn F
// dropped D from NS to NS": CPU seconds per second, frames drawn per second,
// frames dropped, and the span on the steady clock, for an outside observer
// to match. With --pause it then pauses, prints "paused SECONDS X Y" (the
// film's position and the view's place on screen) once the frame is on
// screen, and stays until a line comes on its input: the observer grabs it.

#include "benchsupport.h"

#include "Unit1.h"
#include "startup/Application.h"
#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/VideoView.h"

#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    Application app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_playback FILM SECONDS area|fullscreen\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    openMainWindow();
    MediaPlayer* player = Form1->plejer;
    player->setURL(QString::fromLocal8Bit(argv[1]));
    if (std::strcmp(argv[3], "fullscreen") == 0)
        player->setFullScreenMode(true);

    // Settle first: the film is loaded and running.
    QTest::qWait(2000);
    const int frames0 = player->framesDrawn();
    const int dropped0 = player->droppedFrames();
    const double cpu0 = processCpuSeconds();
    const long long from = steadyNs();
    std::printf("measuring\n");
    std::fflush(stdout);
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(int(seconds * 1000));
    const double elapsed = double(wall.elapsed()) / 1000;
    const double cpu = processCpuSeconds() - cpu0;
    const long long to = steadyNs();
    const QSize view = playerPart<VideoView>(player)->size();
    std::printf("video %dx%d cpu %.4f drawn %.2f dropped %d from %lld to %lld\n", view.width(), view.height(),
                cpu / elapsed, (player->framesDrawn() - frames0) / elapsed, player->droppedFrames() - dropped0, from,
                to);
    std::fflush(stdout);

    if (argc > 4 && std::strcmp(argv[4], "--pause") == 0) {
        // As the button does it: a key would bring the controls over the picture.
        barPart<QToolButton>(playerPart<ControlBar>(player), "play")->click();
        const bool fullScreen = player->isFullScreenMode();
        VideoView* view = playerPart<VideoView>(player);
        if (!QTest::qWaitFor([&] { return !player->isPlaying() && (!fullScreen || view->size() == player->size()); }, 10000))
            std::fprintf(stderr, "not paused with the picture alone on screen\n");
        // Drawn again at the size it has now, if it changed.
        if (!QTest::qWaitFor([view] { return view->holdsFrame() || !view->heldSize().isValid(); }, 2000))
            std::fprintf(stderr, "the paused frame was not drawn again\n");
        QTest::qWait(500);
        const QPoint at = playerPart<VideoView>(player)->mapToGlobal(QPoint(0, 0));
        std::printf("paused %.6f %d %d\n", player->position(), at.x(), at.y());
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            std::fprintf(stderr, "no line came\n");
    }

    player->setFullScreenMode(false);
    player->close();
    application()->destroyForms();
    return 0;
}
