// Playback cost: CPU per second of playing a film in the player area and in
// fullscreen, with the frames drawn and dropped.

#include "benchsupport.h"

#include "Unit1.h"
#include "app/Application.h"
#include "player/MediaPlayer.h"
#include "player/VideoView.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

void measure(const char* where, double seconds)
{
    // Settle first: the film is loaded and running.
    QTest::qWait(1500);
    const int frames0 = Form1->plejer->framesDrawn();
    const int dropped0 = Form1->plejer->droppedFrames();
    const double cpu0 = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(int(seconds * 1000));
    const double elapsed = double(wall.elapsed()) / 1000;
    const QSize view = Form1->plejer->videoView()->size();
    std::printf("%-12s video %4dx%-4d  cpu %.3f s per s   frames drawn %.1f per s   dropped %d\n", where,
                view.width(), view.height(), (processCpuSeconds() - cpu0) / elapsed,
                (Form1->plejer->framesDrawn() - frames0) / elapsed, Form1->plejer->droppedFrames() - dropped0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_playback FILM [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 8;
    openMainWindow();
    Form1->plejer->setURL(QString::fromLocal8Bit(argv[1]));
    measure("player area", seconds);
    Form1->plejer->setFullScreenMode(true);
    measure("fullscreen", seconds);
    Form1->plejer->setFullScreenMode(false);
    Form1->plejer->close();
    application()->destroyForms();
    return 0;
}
