/*
 * Draws the control bar's pictures as vector shapes and packs each into an icon at two sizes.
 * icon() sets up a transparent pixmap, the scale and the pen, then draw() fills a path for the
 * solid shapes and strokes lines for the rest. draw() takes its colour from the pen alone, so the
 * pen must be set first.
 */
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Icons {

namespace {

void draw(QPainter& p, Kind kind)
{
    // On a 16 × 16 grid.
    QPainterPath path;
    switch (kind) {
    case Kind::Play:
        path.moveTo(4, 2.5);
        path.lineTo(13, 8);
        path.lineTo(4, 13.5);
        path.closeSubpath();
        break;
    case Kind::Pause:
        path.addRect(4, 3, 3, 10);
        path.addRect(9, 3, 3, 10);
        break;
    case Kind::Stop:
        path.addRect(3.5, 3.5, 9, 9);
        break;
    case Kind::Volume:
    case Kind::Muted:
        path.moveTo(2, 6);
        path.lineTo(5, 6);
        path.lineTo(9, 2.5);
        path.lineTo(9, 13.5);
        path.lineTo(5, 10);
        path.lineTo(2, 10);
        path.closeSubpath();
        break;
    case Kind::FullScreen:
    case Kind::LeaveFullScreen:
        // Nothing to fill: the path stays empty and the corners are stroked below.
        break;
    case Kind::Tracks:
        // A speech bubble with two lines of text in it.
        path.addRoundedRect(1.5, 2.5, 13, 9, 2, 2);
        path.moveTo(4, 11);
        path.lineTo(4, 14.5);
        path.lineTo(8, 11);
        path.closeSubpath();
        path.addRect(4, 5, 8, 1.5);
        path.addRect(4, 8, 5, 1.5);
        // Odd-even filling turns the text lines inside the bubble into holes.
        path.setFillRule(Qt::OddEvenFill);
        break;
    }
    p.fillPath(path, p.pen().color());
    QPen line = p.pen();
    line.setWidthF(1.5);
    p.setPen(line);
    if (kind == Kind::Volume) {
        // Angles count sixteenths of a degree from three o'clock: each arc runs from -60 to 60
        // degrees, bulging away from the speaker.
        p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(7, 3, 8, 10), -60 * 16, 120 * 16);
    } else if (kind == Kind::Muted) {
        p.drawLine(QPointF(11, 6), QPointF(15, 10));
        p.drawLine(QPointF(15, 6), QPointF(11, 10));
    } else if (kind == Kind::FullScreen || kind == Kind::LeaveFullScreen) {
        const bool out = kind == Kind::FullScreen;
        for (int cx : {0, 1})
            for (int cy : {0, 1}) {
                // Top left, x = y = 2.5 and dx = dy = 4. Out: lines from (2.5, 2.5) to (6.5, 2.5)
                // and (2.5, 6.5). In: from (6.5, 6.5) to (2.5, 6.5) and (6.5, 2.5).
                const double x = cx ? 13.5 : 2.5, y = cy ? 13.5 : 2.5;
                const double dx = (cx ? -1 : 1) * 4, dy = (cy ? -1 : 1) * 4;
                // Corners pointing out, or in when leaving fullscreen.
                const QPointF corner = out ? QPointF(x, y) : QPointF(x + dx, y + dy);
                p.drawLine(corner, corner + QPointF(out ? dx : -dx, 0));
                p.drawLine(corner, corner + QPointF(0, out ? dy : -dy));
            }
    }
}

} // namespace

QIcon icon(Kind kind, const QColor& colour)
{
    QIcon result;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        p.setPen(colour);
        draw(p, kind);
        // Painting has to end before the icon takes the pixmap.
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace Icons
