#pragma once

#include "Inside.h"

#include <QSize>
#include <cstdint>

class QImage;
class QWindow;
struct xcb_connection_t;

// A fullscreen showing's first frame, handed to the X server ahead of its
// minute as a pixmap and made the background of the player's window before
// that window maps: the server paints it as the window appears, before the
// program's own first paint of a fresh window that size (whose new pixels
// alone take some milliseconds). Nothing on other platforms.
class FirstPicture {
public:
    // image: 32-bit RGB, its size in device pixels.
    explicit FirstPicture(const QImage& image);
    // Taken away from the window it was put under, if any: the window's
    // own paint is on screen, or the picture is not wanted.
    ~FirstPicture();
    FirstPicture(const FirstPicture&) = delete;
    FirstPicture& operator=(const FirstPicture&) = delete;

    bool holds(const QSize& pixels) const { return m_pixmap && m_size == pixels; }
    // window: created, not yet mapped.
    void putUnder(QWindow* window);

private:
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_pixmap = 0;
    std::uint32_t m_window = 0;
    QSize m_size;
};
