#include "FirstPicture.h"

#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>

namespace {

xcb_connection_t* x11Connection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

FirstPicture::FirstPicture(const QImage& image)
{
    xcb_connection_t* const c = x11Connection();
    if (!c || image.isNull() || image.depth() != 32)
        return;
    const xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The player's window is of the screen's depth; one of 24 takes the
    // bytes as they are (blue, green, red, and one left out).
    if (!screen || screen->root_depth != 24 || xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return;
    m_connection = c;
    m_pixmap = xcb_generate_id(c);
    m_size = image.size();
    xcb_create_pixmap(c, 24, m_pixmap, screen->root, uint16_t(m_size.width()), uint16_t(m_size.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, m_pixmap, 0, nullptr);
    // In strips, each within the server's longest request.
    const qsizetype row = qsizetype(m_size.width()) * 4;
    const qsizetype room = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rows = int(std::clamp<qsizetype>(room / row, 1, m_size.height()));
    for (int y = 0; y < m_size.height(); y += rows) {
        const int n = std::min(rows, m_size.height() - y);
        if (image.bytesPerLine() == row) {
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, gc, uint16_t(m_size.width()), uint16_t(n), 0, int16_t(y), 0, 24,
                          uint32_t(row * n), image.constScanLine(y));
        } else {
            for (int i = 0; i < n; ++i)
                xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, gc, uint16_t(m_size.width()), 1, 0, int16_t(y + i), 0, 24,
                              uint32_t(row), image.constScanLine(y + i));
        }
    }
    xcb_free_gc(c, gc);
    xcb_flush(c);
}

void FirstPicture::putUnder(QWindow* window)
{
    // A window with alpha is of another depth than the pixmap.
    if (!m_pixmap || !window || window->format().hasAlpha() || m_connection != x11Connection())
        return;
    m_window = uint32_t(window->winId());
    xcb_change_window_attributes(m_connection, m_window, XCB_CW_BACK_PIXMAP, &m_pixmap);
}

FirstPicture::~FirstPicture()
{
    if (!m_pixmap)
        return;
    // Gone with the program's connection to the server, the pixmap too.
    if (m_connection == x11Connection()) {
        // Not painted again from here on: the window keeps what the
        // program puts there, as Qt's windows do.
        if (m_window) {
            const uint32_t none = XCB_BACK_PIXMAP_NONE;
            xcb_change_window_attributes(m_connection, m_window, XCB_CW_BACK_PIXMAP, &none);
        }
        xcb_free_pixmap(m_connection, m_pixmap);
        xcb_flush(m_connection);
    }
}
