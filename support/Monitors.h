#pragma once

#include <QPoint>
#include <QRect>

class QScreen;

// The monitor that shows point (in Qt's coordinates): the screen Qt knows,
// or, where one X screen is laid over several monitors that only Xinerama
// tells apart, the Xinerama head. fallback's area where neither knows.
QRect monitorAt(const QPoint& point, const QScreen* fallback);
