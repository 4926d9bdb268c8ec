#include "VideoView.h"

#include <QMouseEvent>
#include <QPainter>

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

QImage& VideoView::frameBuffer()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = devicePixels();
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

void VideoView::keep() { m_rendered = true; }

bool VideoView::holdsFrame() const
{
    return m_rendered && m_frame.size() == devicePixels() && m_frame.devicePixelRatio() == devicePixelRatioF();
}

void VideoView::present(bool newFrame)
{
    m_rendered = true;
    m_shown = true;
    m_fresh = true;
    if (newFrame) {
        if (m_newPending)
            ++m_framesDropped;
        m_newPending = true;
    }
    update();
}

void VideoView::clear()
{
    m_rendered = m_shown = m_fresh = false;
    // A new frame not yet painted never will be: its player, which waits
    // until it is seen, goes on at once rather than after its timeout.
    if (m_newPending) {
        m_newPending = false;
        emit newFrameShown();
    }
    update();
}

void VideoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_shown && m_rendered && holdsFrame())
        painter.drawImage(QPoint(0, 0), m_frame);
    else if (m_shown && m_rendered)
        // Until it is rendered again at the new size: the last frame, not black.
        painter.drawImage(rect(), m_frame);
    else
        painter.fillRect(rect(), Qt::black);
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
