/*
 * Returns the first Xinerama head that holds the point, or the fallback screen's area when there
 * is no X11 display, Xinerama is inactive or no head matches.
 */
#include "Monitors.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>

QRect monitorAt(const QPoint& point, const QScreen* fallback)
{
    const QRect screenArea = fallback ? fallback->geometry() : QRect();
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !XineramaIsActive(display))
        return screenArea;
    // The heads count device pixels; Qt's geometry does not.
    const qreal ratio = fallback ? fallback->devicePixelRatio() : 1.0;
    int count = 0;
    XineramaScreenInfo* heads = XineramaQueryScreens(display, &count);
    QRect found;
    for (int i = 0; i < count && found.isNull(); ++i) {
        // At a ratio of 2, a head 3840 wide that starts at x 3840 becomes one 1920 wide starting
        // at 1920.
        const QRect head(QPoint(heads[i].x_org, heads[i].y_org) / ratio, QSize(heads[i].width, heads[i].height) / ratio);
        if (head.contains(point))
            found = head;
    }
    if (heads)
        XFree(heads);
    return found.isNull() ? screenArea : found;
}
