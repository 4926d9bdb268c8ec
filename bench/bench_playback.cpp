// Playback cost: CPU per second of playing a film in the player area or in
// fullscreen, with the frames drawn and dropped by the player's own count.
// Usage: bench_playback FILM SECONDS area|fullscreen
// Prints "measuring" when the span starts, then "video WxH cpu S drawn F
// dropped D from NS to NS": CPU seconds per second, frames drawn per second,
// frames dropped, and the span on the steady clock, for an outside observer
// to match.

#include "benchsupport.h"

#include "Unit1.h"
#include "startup/Application.h"
#include "player/MediaPlayer.h"
#include "player/VideoView.h"

#include <QElapsedTimer>
#include <QTest>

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

    player->setFullScreenMode(false);
    player->close();
    application()->destroyForms();
    return 0;
}
