/*
 * Adds the skip-taskbar atom to a window's _NET_WM_STATE property over Qt's X connection, and does
 * nothing where there is none.
 */
#include "SkipTaskbar.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

void skipTaskbar(QWindow* window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    Display* display = x11->display();
    const Window id = Window(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skip = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    bool present = false;
    if (XGetWindowProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &left, &data) == Success
        && data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        // Xlib hands over 32-bit items as an array of longs, which is what Atom is, so count is in
        // atoms.
        present = std::find(atoms, atoms + count, skip) != atoms + count;
        XFree(data);
    }
    // Appending keeps the states already set, and the check keeps a second call from listing the
    // atom twice.
    if (!present)
        XChangeProperty(display, id, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<const unsigned char*>(&skip), 1);
    XFlush(display);
}

