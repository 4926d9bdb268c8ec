#pragma once

#include "Floor.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

// A small X11 window of the program's own inside a top-level window, whose
// pixels it puts there itself: a part of a window that changes every second
// shows its new pixels without a paint of Qt's whole window image, which on
// X11 waits for the server's answer first. Qt does not know the window: it
// takes no input (the pointer passes through to Qt's window under it), and
// the X server redraws it by itself when it is uncovered.
class XPatch {
public:
    // None where the windows are not X11 ones.
    static std::unique_ptr<XPatch> create();
    ~XPatch();
    XPatch(const XPatch&) = delete;
    XPatch& operator=(const XPatch&) = delete;

    // Shows image at place (in the X server's pixels) inside the top-level
    // window top, made or moved there first. False where the window's
    // pixels are not the screen's own kind (then nothing is shown).
    bool show(QWidget* top, const QRect& place, const QImage& image);
    void hide();
    bool shown() const { return m_mapped && m_top && m_top->internalWinId() == m_parent; }

private:
    XPatch() = default;
    void destroy();
    // The X server takes a window away with its parent: one whose parent
    // Qt has since taken away (the player back from full screen) is gone.
    void forgetIfGone();

    QPointer<QWidget> m_top;
    WId m_parent = 0;
    unsigned long m_window = 0;
    unsigned long m_pixmap = 0;
    QSize m_pixmapSize;
    // What the pixmap holds.
    QImage m_shown;
    QRect m_place;
    bool m_mapped = false;
    // A parent whose pixels it cannot take, so no window is made for it.
    WId m_refused = 0;
};
