#include "VideoView.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <new>
#include <utility>

namespace {

// Blue, green, red and a fourth byte, as the renderer writes them.
bool sameBytes(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// Whether the fourth byte of the window's pixels shows: an X11 window of
// depth 24 drops it, whatever the format of Qt's own image of it.
bool keepsAlpha(const QWidget* widget, const QPaintDevice* device)
{
    if (device->devType() == QInternal::Image && !static_cast<const QImage*>(device)->hasAlphaChannel())
        return false;
    const QWindow* window = widget->window()->windowHandle();
    return !window || QGuiApplication::platformName() != QLatin1String("xcb") || window->format().hasAlpha();
}

} // namespace

VideoView::VideoView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMinimumSize(16, 16);
}

QSize VideoView::devicePixels() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
}

QImage& VideoView::frameBuffer() { return frameBuffer(devicePixels(), devicePixelRatioF()); }

QImage& VideoView::frameBuffer(const QSize& pixels, qreal dpr)
{
    if (m_frame.size() != pixels || m_frame.devicePixelRatio() != dpr) {
        // Rows and start on 64-byte boundaries, as the renderer prefers.
        const qsizetype stride = (qsizetype(pixels.width()) * 4 + 63) / 64 * 64;
        std::unique_ptr<uchar, FreeAligned> pixelsMemory(static_cast<uchar*>(std::aligned_alloc(64, size_t(stride * pixels.height()))));
        if (!pixelsMemory)
            throw std::bad_alloc();
        m_frame = QImage(pixelsMemory.get(), pixels.width(), pixels.height(), stride, QImage::Format_RGB32);
        m_pixels = std::move(pixelsMemory);
        m_frame.setDevicePixelRatio(dpr);
        m_rendered = false;
    }
    return m_frame;
}

void VideoView::keep()
{
    m_rendered = true;
    m_onSurface = false;
}

bool VideoView::holdsFrame() const
{
    return m_rendered && m_frame.size() == devicePixels() && m_frame.devicePixelRatio() == devicePixelRatioF();
}

void VideoView::shown(Frame frame)
{
    m_shown = true;
    m_fresh = true;
    if (frame == Frame::New) {
        if (m_newPending)
            ++m_framesDropped;
        m_newPending = true;
    }
}

void VideoView::present(bool newFrame)
{
    keep();
    shown(newFrame ? Frame::New : Frame::Same);
    update();
}

void VideoView::renderOnScreen()
{
    const QWindow* surface = window()->windowHandle();
    if (isVisible() && surface && surface->isExposed()) {
        m_renderDue = true;
        update();
        return;
    }
    // No paint is coming soon: taken now, so the player need not wait.
    if (const Frame frame = renderInto(frameBuffer(), m_surfaceHasAlpha); frame != Frame::None)
        present(frame == Frame::New);
}

VideoView::Frame VideoView::renderInto(QImage& target, bool opaque)
{
    return m_renderer ? m_renderer(target, opaque) : Frame::None;
}

void VideoView::clear()
{
    m_rendered = m_shown = m_fresh = m_renderDue = m_onSurface = false;
    // A new frame not yet painted never will be: its player, which waits
    // until it is seen, goes on at once rather than after its timeout.
    if (m_newPending) {
        m_newPending = false;
        emit newFrameShown();
    }
    update();
}

std::optional<QImage> VideoView::surfacePixels(const QRegion& painted) const
{
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    QBackingStore* store = backingStore();
    if (!device || !store || device != store->paintDevice() || device->devType() != QInternal::Image)
        return {};
    auto* image = static_cast<QImage*>(device);
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = devicePixels();
    const QPoint at = (QPointF(-offset) * dpr).toPoint();
    // Pixels laid out as the renderer's, whose fourth byte the window
    // drops; whole rows of the view's own, painted whole: the renderer may
    // write past the end of a row, and must not over what lies beside.
    if (m_surfaceHasAlpha || !sameBytes(image->format()) || image->devicePixelRatio() != dpr
        || !QRegion(rect()).subtracted(painted).isEmpty() || at.x() != 0 || pixels.width() != image->width()
        || at.y() < 0 || at.y() + pixels.height() > image->height())
        return {};
    // Not bits(): that would detach the window's image from its pixels.
    auto* first = const_cast<uchar*>(image->constBits()) + qsizetype(at.y()) * image->bytesPerLine();
    QImage surface(first, pixels.width(), pixels.height(), image->bytesPerLine(), QImage::Format_RGB32);
    surface.setDevicePixelRatio(dpr);
    return surface;
}

void VideoView::paintEvent(QPaintEvent* event)
{
    if (QBackingStore* store = backingStore()) {
        QPoint offset;
        if (QPaintDevice* device = redirected(&offset); device && device == store->paintDevice())
            m_surfaceHasAlpha = keepsAlpha(this, device);
    }
    // The frame due, or the one shown when only the window's pixels held it.
    if (std::exchange(m_renderDue, false) || (m_onSurface && m_shown)) {
        if (std::optional<QImage> surface = surfacePixels(event->region())) {
            const Frame frame = renderInto(*surface, false);
            // Nothing rendered: the window's pixels hold no frame of this size.
            m_onSurface = frame != Frame::None;
            if (m_onSurface) {
                m_rendered = false;
                shown(frame);
            }
        } else {
            try {
                if (const Frame frame = renderInto(frameBuffer(), m_surfaceHasAlpha); frame != Frame::None) {
                    keep();
                    shown(frame);
                }
            } catch (const std::bad_alloc&) {
                // Black below, and the next frame tried again.
                m_rendered = m_onSurface = false;
            }
        }
    }
    if (!m_onSurface || !m_shown) {
        QPainter painter(this);
        if (m_shown && m_rendered && holdsFrame())
            painter.drawImage(QPoint(0, 0), m_frame);
        else if (m_shown && m_rendered)
            // Until it is rendered again at the new size: the last frame, not black.
            painter.drawImage(rect(), m_frame);
        else
            painter.fillRect(rect(), Qt::black);
    }
    if (!m_shown)
        return;
    if (m_newPending) {
        m_newPending = false;
        emit newFrameShown();
    }
    if (m_fresh) {
        m_fresh = false;
        ++m_framesDrawn;
        emit frameDrawn();
    }
}

bool VideoView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Moved to a screen of another scale: the same size in device pixels
    // no longer fills the widget.
    if (event->type() == QEvent::ScreenChangeInternal
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        || event->type() == QEvent::DevicePixelRatioChange
#endif
    )
        emit surfaceChanged();
    return handled;
}

void VideoView::resizeEvent(QResizeEvent*) { emit surfaceChanged(); }

void VideoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
