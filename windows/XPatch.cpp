#include "XPatch.h"

#include <QGuiApplication>

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace {

Display* display()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The smallest rectangle holding every pixel in which two images of one
// size differ.
QRect changedPart(const QImage& before, const QImage& after)
{
    int top = -1, bottom = -1, left = after.width(), right = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const quint32*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const quint32*>(after.constScanLine(y));
        if (std::equal(a, a + after.width(), b))
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int x = 0;
        while (a[x] == b[x])
            ++x;
        left = std::min(left, x);
        x = after.width() - 1;
        while (a[x] == b[x])
            --x;
        right = std::max(right, x);
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

std::unique_ptr<XPatch> XPatch::create()
{
    if (!display())
        return nullptr;
    return std::unique_ptr<XPatch>(new XPatch);
}

XPatch::~XPatch() { destroy(); }

void XPatch::forgetIfGone()
{
    if (m_window && (!m_top || m_top->internalWinId() != m_parent)) {
        m_window = 0;
        m_mapped = false;
    }
}

void XPatch::destroy()
{
    forgetIfGone();
    Display* x = display();
    if (x && m_window)
        XDestroyWindow(x, m_window);
    if (x && m_pixmap)
        XFreePixmap(x, m_pixmap);
    if (x && (m_window || m_pixmap))
        XFlush(x);
    m_window = m_pixmap = 0;
    m_top = nullptr;
    m_parent = 0;
    m_pixmapSize = {};
    m_shown = {};
    m_mapped = false;
}

bool XPatch::show(QWidget* top, const QRect& place, const QImage& image)
{
    Display* x = display();
    forgetIfGone();
    const WId parent = top ? top->internalWinId() : 0;
    if (!x || !parent || parent == m_refused || place.isEmpty() || image.size() != place.size()
        || image.format() != QImage::Format_RGB32)
        return false;
    const int screen = DefaultScreen(x);
    if (parent != m_parent || !m_window) {
        destroy();
        // Pixels as the screen's own visual has them (not a window with
        // alpha), or Qt paints.
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x, ::Window(parent), &attributes) || attributes.depth != 24
            || attributes.visual != DefaultVisual(x, screen)) {
            m_refused = parent;
            return false;
        }
        XSetWindowAttributes set{};
        set.background_pixmap = None;
        set.border_pixel = 0;
        m_window = XCreateWindow(x, ::Window(parent), place.x(), place.y(), uint(place.width()), uint(place.height()), 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWBorderPixel, &set);
        int event = 0, error = 0;
        // No input: clicks, moves and drops reach Qt's window beneath.
        if (XShapeQueryExtension(x, &event, &error))
            XShapeCombineRectangles(x, m_window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        m_top = top;
        m_parent = parent;
        m_place = place;
    } else if (place != m_place) {
        XMoveResizeWindow(x, m_window, place.x(), place.y(), uint(place.width()), uint(place.height()));
        m_place = place;
    }
    // Only the part that changed since the last image goes to the server:
    // a second's new words are mostly a digit or two.
    QRect changed(QPoint(0, 0), place.size());
    if (m_pixmapSize != place.size()) {
        if (m_pixmap)
            XFreePixmap(x, m_pixmap);
        m_pixmap = XCreatePixmap(x, m_window, uint(place.width()), uint(place.height()), 24);
        m_pixmapSize = place.size();
    } else if (m_shown.size() == image.size()) {
        changed = changedPart(m_shown, image);
    }
    if (!changed.isEmpty()) {
        XImage* picture = XCreateImage(x, DefaultVisual(x, screen), 24, ZPixmap, 0,
                                       const_cast<char*>(reinterpret_cast<const char*>(image.constBits())),
                                       uint(image.width()), uint(image.height()), 32, int(image.bytesPerLine()));
        if (!picture)
            return false;
        XPutImage(x, m_pixmap, DefaultGC(x, screen), picture, changed.x(), changed.y(), changed.x(), changed.y(),
                  uint(changed.width()), uint(changed.height()));
        // The pixels are the image's; only the description goes.
        picture->data = nullptr;
        XDestroyImage(picture);
        // The pixmap is the window's background: the server draws it again
        // itself whenever the window is uncovered.
        XSetWindowBackgroundPixmap(x, m_window, m_pixmap);
        XClearArea(x, m_window, changed.x(), changed.y(), uint(changed.width()), uint(changed.height()), False);
        m_shown = image.copy();
    }
    if (!m_mapped) {
        XMapWindow(x, m_window);
        m_mapped = true;
    }
    XFlush(x);
    return true;
}

void XPatch::hide()
{
    forgetIfGone();
    Display* x = display();
    if (!x || !m_window || !m_mapped)
        return;
    XUnmapWindow(x, m_window);
    m_mapped = false;
    XFlush(x);
}
