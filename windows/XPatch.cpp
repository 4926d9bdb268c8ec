/*
 * Keeps images as pixmaps in the X server and composes them into one pixmap, the background of a
 * child window, so that an update needs only fill, copy and clear requests. upload() makes the
 * pieces, which show() then names by id; show() also creates or moves the window, repairs the
 * changed parts of the picture and maps it. Drawing shares one graphics context, which outlives
 * the window. After dropPieces() the old ids must not be passed to show() again.
 */
#include "XPatch.h"

#include <QGuiApplication>

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace {

Display* display()
{
    // Looked up afresh on each call, so a patch that outlives the application gets null here and
    // makes no X calls.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The screen's own kind of pixels, as QImage::Format_RGB32 has them.
bool plainPixels(Display* x)
{
    const int screen = DefaultScreen(x);
    const Visual* visual = DefaultVisual(x, screen);
    return DefaultDepth(x, screen) == 24 && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00
        && visual->blue_mask == 0xff;
}

} // namespace

std::unique_ptr<XPatch> XPatch::create()
{
    if (!display())
        return nullptr;
    return std::unique_ptr<XPatch>(new XPatch);
}

XPatch::~XPatch()
{
    // destroy() leaves the pieces and the graphics context alone, since show() also calls it when
    // the parent changes; both are released separately here.
    destroy();
    dropPieces();
    if (Display* x = display(); x && m_gc) {
        XFreeGC(x, m_gc);
        XFlush(x);
    }
}

bool XPatch::makeGc(Display* x)
{
    if (!m_gc) {
        // A copy between pixmaps is always whole: no news of it comes back
        // to wake the program.
        XGCValues values{};
        values.graphics_exposures = False;
        m_gc = XCreateGC(x, RootWindow(x, DefaultScreen(x)), GCGraphicsExposures, &values);
    }
    return m_gc;
}

XPatch::Piece XPatch::upload(const QImage& image)
{
    Display* x = display();
    if (!x || image.isNull() || image.format() != QImage::Format_RGB32 || !plainPixels(x) || !makeGc(x))
        return 0;
    const int screen = DefaultScreen(x);
    // Wraps the QImage's own pixels without copying them, so the image has to stay alive until
    // XPutImage has read them.
    XImage* picture = XCreateImage(x, DefaultVisual(x, screen), 24, ZPixmap, 0,
                                   const_cast<char*>(reinterpret_cast<const char*>(image.constBits())),
                                   uint(image.width()), uint(image.height()), 32, int(image.bytesPerLine()));
    if (!picture)
        return 0;
    const Pixmap piece = XCreatePixmap(x, RootWindow(x, screen), uint(image.width()), uint(image.height()), 24);
    XPutImage(x, piece, m_gc, picture, 0, 0, 0, 0, uint(image.width()), uint(image.height()));
    // The pixels are the image's; only the description goes.
    picture->data = nullptr;
    // XDestroyImage also frees a data pointer that is not null, and that buffer belongs to the
    // QImage.
    XDestroyImage(picture);
    m_pieces << piece;
    return piece;
}

void XPatch::dropPieces()
{
    Display* x = display();
    if (x)
        for (const Piece piece : std::as_const(m_pieces))
            XFreePixmap(x, piece);
    m_pieces.clear();
    // The background keeps its pixels, but names pieces no longer there.
    m_placed.clear();
    // Makes the next show() fill the whole pixmap, which wipes the pieces whose places were just
    // forgotten.
    m_drawn = false;
}

void XPatch::forgetIfGone()
{
    // The window id is only dropped, because destroying one that is already gone would raise an X
    // error. The pixmap is no child of the window and survives it, so m_pixmap stays set for
    // destroy() to free.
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
    m_placed.clear();
    m_drawn = false;
    m_mapped = false;
}

bool XPatch::show(QWidget* top, const QRect& place, const QColor& background, const QList<Placed>& pieces)
{
    Display* x = display();
    forgetIfGone();
    // internalWinId() gives 0 for a widget without a native window, where winId() would create
    // one.
    const WId parent = top ? top->internalWinId() : 0;
    if (!x || !parent || parent == m_refused || place.isEmpty())
        return false;
    if (!makeGc(x))
        return false;
    // Uploaded pieces survive this restart, so the caller can go on using their ids under the new
    // parent.
    if (parent != m_parent || !m_window) {
        destroy();
        // Pixels as the screen's own visual has them (not a window with
        // alpha), or Qt paints.
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x, ::Window(parent), &attributes) || attributes.depth != 24
            || attributes.visual != DefaultVisual(x, DefaultScreen(x)) || !plainPixels(x)) {
            // Remembered so that later calls with this parent return early, without asking the
            // server for its attributes again.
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
    // destroy() leaves an invalid size, which no non-empty place matches, so a new window gets its
    // pixmap here too. A mere move keeps the pixmap and its picture.
    if (m_pixmapSize != place.size()) {
        if (m_pixmap)
            XFreePixmap(x, m_pixmap);
        m_pixmap = XCreatePixmap(x, m_window, uint(place.width()), uint(place.height()), 24);
        m_pixmapSize = place.size();
        // The pixmap is the window's background: the server draws it again
        // itself whenever the window is uncovered.
        XSetWindowBackgroundPixmap(x, m_window, m_pixmap);
        m_drawn = false;
    }
    const QRgb colour = background.rgb();
    if (colour != m_background)
        m_drawn = false;
    // Only what changed since the last picture is drawn: a second's new
    // words are mostly a number or two.
    const QRect whole(QPoint(0, 0), place.size());
    // The context keeps its colour when the window is remade, so this is tracked apart from
    // m_background. The mask drops QRgb's alpha: 0xff202020 is set as 0x202020.
    if (!m_foregroundSet || colour != m_foreground) {
        XSetForeground(x, m_gc, colour & 0xffffff);
        m_foreground = colour;
        m_foregroundSet = true;
    }
    QRect changed;
    QList<QRect> wiped;
    if (!m_drawn) {
        XFillRectangle(x, m_pixmap, m_gc, 0, 0, uint(whole.width()), uint(whole.height()));
        wiped << whole;
    } else {
        // Placed compares both id and place, so a moved piece counts as old and its former area is
        // wiped. If piece 7 at x 40, width 10, gives way to piece 8 there, only that area is
        // filled and copied; an unchanged neighbour covering x 0 to 39 is skipped below.
        for (const Placed& old : std::as_const(m_placed)) {
            if (pieces.contains(old))
                continue;
            const QRect r = old.place & whole;
            XFillRectangle(x, m_pixmap, m_gc, r.x(), r.y(), uint(r.width()), uint(r.height()));
            wiped << r;
        }
    }
    for (const QRect& r : std::as_const(wiped))
        changed |= r;
    for (const Placed& p : pieces) {
        // An unchanged piece that overlaps a wiped area has lost pixels and must be copied again.
        // After a full fill, this holds for every piece lying in the patch.
        const bool touched = std::any_of(wiped.cbegin(), wiped.cend(), [&](const QRect& r) { return r.intersects(p.place); });
        if (m_placed.contains(p) && !touched)
            continue;
        XCopyArea(x, p.piece, m_pixmap, m_gc, 0, 0, uint(p.place.width()), uint(p.place.height()), p.place.x(),
                  p.place.y());
        changed |= p.place & whole;
    }
    m_placed = pieces;
    m_background = colour;
    m_drawn = true;
    // Drawing into the pixmap does not alter the window until its background is painted again. The
    // emptiness check matters because XClearArea takes a zero width or height as reaching to the
    // window's edge.
    if (!changed.isEmpty())
        XClearArea(x, m_window, changed.x(), changed.y(), uint(changed.width()), uint(changed.height()), False);
    // Mapped only after the picture is complete, so the window first appears with its finished
    // content.
    if (!m_mapped) {
        XMapWindow(x, m_window);
        m_mapped = true;
    }
    XFlush(x);
    return true;
}

void XPatch::hide()
{
    // Keeps an id that vanished with its parent from being unmapped. Otherwise the window, pixmap
    // and m_placed stay, so the next show() draws only the differences and maps it again.
    forgetIfGone();
    Display* x = display();
    if (!x || !m_window || !m_mapped)
        return;
    XUnmapWindow(x, m_window);
    m_mapped = false;
    XFlush(x);
}
