#include "VideoView.h"

#include <QMouseEvent>
#include <QPainter>

VideoView::VideoView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMinimumSize(16, 16);
}

QImage& VideoView::frameBuffer()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1));
    if (m_frame.size() != pixels) {
        // Rows and start on 64-byte boundaries, as the renderer prefers.
        const qsizetype stride = (qsizetype(pixels.width()) * 4 + 63) / 64 * 64;
        m_pixels.reset(static_cast<uchar*>(std::aligned_alloc(64, size_t(stride * pixels.height()))));
        if (!m_pixels)
            throw std::bad_alloc();
        m_frame = QImage(m_pixels.get(), pixels.width(), pixels.height(), stride, QImage::Format_RGB32);
        m_frame.setDevicePixelRatio(dpr);
        m_hasFrame = false;
    }
    return m_frame;
}

void VideoView::present()
{
    m_hasFrame = true;
    m_fresh = true;
    update();
}

void VideoView::clear()
{
    m_hasFrame = false;
    m_fresh = false;
    update();
}

void VideoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_hasFrame && m_frame.size() == (QSizeF(size()) * devicePixelRatioF()).toSize())
        painter.drawImage(QPoint(0, 0), m_frame);
    else
        painter.fillRect(rect(), Qt::black);
    if (m_fresh && m_hasFrame) {
        m_fresh = false;
        ++m_framesDrawn;
        emit frameDrawn();
    }
}

void VideoView::resizeEvent(QResizeEvent*) { emit resized(); }

void VideoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
