#pragma once

// A film that carries its frame number in its pixels, and the number read
// back from the X server's screen: what a viewer sees, not what the
// program says it shows.

#include "guard.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QString>

#include <functional>

namespace numbered {

// Sixteen cells of 20 pixels across a 320 pixel picture: over 40 minutes
// of frames at 25 a second.
constexpr int bits = 16;
constexpr int cellWidth = 20;

// A grey film whose top strip holds its frame number in black and white
// cells, lowest bit on the left.
inline bool makeFilm(const QString& path, int seconds, int fps)
{
    const QString cells =
        QStringLiteral("if(between(Y,20,100),255*mod(floor(N/pow(2,floor(X/%1))),2),128)").arg(cellWidth);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("color=c=gray:size=320x240:rate=%1:duration=%2").arg(fps).arg(seconds), "-vf",
                  QStringLiteral("format=gray,geq=lum='%1'").arg(cells), "-pix_fmt", "yuv420p", "-c:v", "ffv1", path});
    // Long films take a while to paint, pixel by pixel, the more so on a
    // machine busy with other work: a guard, not a measure.
    return ffmpeg.waitForFinished(4 * guardMsecs + seconds * 1000) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0;
}

// The frame number in area of a picture of the screen, or -1 where no film
// is.
inline int frameIn(const QImage& screen, const QRect& area)
{
    const QImage image = screen.copy(area);
    // The picture: the grey that frames the cells, wherever it was scaled.
    QRect picture;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const int g = qGray(image.pixel(x, y));
            if (g > 100 && g < 156)
                picture |= QRect(x, y, 1, 1);
        }
    // Grey through most of it, not a few edges of words.
    int grey = 0;
    for (int y = picture.top(); y <= picture.bottom(); y += 4)
        for (int x = picture.left(); x <= picture.right(); x += 4) {
            const int g = qGray(image.pixel(x, y));
            grey += g > 100 && g < 156;
        }
    if (picture.width() < 100 || grey * 16 < picture.width() * picture.height() / 2)
        return -1;
    int number = 0;
    for (int bit = 0; bit < bits; ++bit) {
        const int x = picture.left() + (bit * cellWidth + cellWidth / 2) * picture.width() / 320;
        const int y = picture.top() + 60 * picture.height() / 240;
        const int g = qGray(image.pixel(x, y));
        if (g > 100 && g < 156)
            return -1;
        number |= (g > 128) << bit;
    }
    return number;
}

// The part of the screen given, as the X server has it now.
inline QImage grab(const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

inline int frameOnScreen(const QRect& area) { return frameIn(grab(area), QRect(QPoint(), area.size())); }

// The screen read between two readings of a clock (milliseconds since the
// film's first frame was due): the clock's frame then lies between
// firstFrame and lastFrame.
struct Reading {
    QImage screen;
    qint64 beforeMsecs = 0;
    qint64 afterMsecs = 0;
    qint64 firstFrame(int fps) const { return beforeMsecs * fps / 1000; }
    qint64 lastFrame(int fps) const { return afterMsecs * fps / 1000; }
    // How many frames number lies outside the clock's frames, widened by
    // slack on each side (below 0: behind).
    qint64 framesOff(int number, int fps, int slack = 0) const
    {
        if (number < firstFrame(fps) - slack)
            return number - (firstFrame(fps) - slack);
        return number > lastFrame(fps) + slack ? number - (lastFrame(fps) + slack) : 0;
    }
    // Where number lies against the clock, in milliseconds: the middle of
    // its frame's time less the middle of the reading (below 0: behind).
    double msecsOff(int number, int fps) const
    {
        return (number + 0.5) * 1000.0 / fps - (beforeMsecs + afterMsecs) / 2.0;
    }
};

inline Reading readAgainst(const std::function<qint64()>& clockMsecs, const QRect& area)
{
    Reading reading;
    reading.beforeMsecs = clockMsecs();
    reading.screen = grab(area);
    reading.afterMsecs = clockMsecs();
    return reading;
}

} // namespace numbered
