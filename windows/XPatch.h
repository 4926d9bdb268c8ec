#pragma once

#include "Floor.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

struct _XDisplay; // Xlib's Display
struct _XGC; // and GC

// A small X11 window of the program's own inside a top-level window, whose
// pixels it puts there itself: a part of a window that changes every second
// shows its new pixels without a paint of Qt's whole window image, which on
// X11 waits for the server's answer first. Qt does not know the window: it
// takes no input (the pointer passes through to Qt's window under it), and
// the X server redraws it by itself when it is uncovered.
//
// Its picture is put together in the server from pieces kept there (a word
// each, say), so a new picture sends no pixels, only which piece goes where.
class XPatch {
public:
    // A picture kept in the X server; 0 is none.
    using Piece = unsigned long;
    struct Placed {
        Piece piece = 0;
        QRect place; // in the patch, in the X server's pixels
        bool operator==(const Placed&) const = default;
    };

    // None where the windows are not X11 ones.
    static std::unique_ptr<XPatch> create();
    ~XPatch();
    XPatch(const XPatch&) = delete;
    XPatch& operator=(const XPatch&) = delete;

    // The image kept in the server until dropPieces(); 0 where it cannot be.
    Piece upload(const QImage& image);
    void dropPieces();

    // Shows the pieces on a plain background at place (in the X server's
    // pixels) inside the top-level window top, made or moved there first.
    // Only what differs from the last picture is drawn again. False where
    // the window's pixels are not the screen's own kind (nothing is shown).
    bool show(QWidget* top, const QRect& place, const QColor& background, const QList<Placed>& pieces);
    void hide();
    bool shown() const { return m_mapped && m_top && m_top->internalWinId() == m_parent; }

private:
    XPatch() = default;
    void destroy();
    bool makeGc(_XDisplay* x);
    // The X server takes a window away with its parent: one whose parent
    // Qt has since taken away (the player back from full screen) is gone.
    void forgetIfGone();

    QPointer<QWidget> m_top;
    WId m_parent = 0;
    unsigned long m_window = 0;
    // The window's background, which the server draws by itself.
    unsigned long m_pixmap = 0;
    QSize m_pixmapSize;
    _XGC* m_gc = nullptr;
    QRgb m_foreground = 0;
    bool m_foregroundSet = false;
    // What the background holds: its colour and the pieces on it.
    QRgb m_background = 0;
    QList<Placed> m_placed;
    bool m_drawn = false;
    QList<Piece> m_pieces;
    QRect m_place;
    bool m_mapped = false;
    // A parent whose pixels it cannot take, so no window is made for it.
    WId m_refused = 0;
};
