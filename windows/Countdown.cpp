#include "Countdown.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QVarLengthArray>

Countdown::Countdown(QWidget* parent) : QLabel(parent)
{
    // No safe area on a desktop: the label's repaint on each new text then
    // skips a walk up to the window for one.
    setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    // On X11 a window of its own, whose pixels it puts there itself: Qt's
    // X11 backing store waits for the X server's answer before each repaint
    // over its shared memory, which would be most of a waiting second.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsSet("PUSTIFILM_COPY_FRAMES")) {
        m_ownWindow = true;
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
    }
}

QPaintEngine* Countdown::paintEngine() const { return m_ownWindow ? nullptr : QLabel::paintEngine(); }

void Countdown::paintEvent(QPaintEvent*)
{
    // Drawn elsewhere (a grab), it paints as any label does.
    QPoint offset;
    if (m_ownWindow && !redirected(&offset) && putOwnPixels())
        return;
    QPainter painter(this);
    paintWords(painter);
}

void Countdown::paintWords(QPainter& painter)
{
    if (m_space < 0) {
        const QFontMetricsF metrics(font());
        m_space = metrics.horizontalAdvance(QLatin1Char(' '));
        m_lineHeight = metrics.height();
    }
    // Copies share their layout; the hash may move as a word is added.
    QVarLengthArray<QStaticText, 8> words;
    qreal width = 0;
    for (const auto w : QStringTokenizer(text(), QLatin1Char(' '), Qt::SkipEmptyParts)) {
        words.append(word(w.toString()));
        width += words.back().size().width();
    }
    if (words.isEmpty())
        return;
    width += m_space * qreal(words.size() - 1);
    // The background is the label's own fill; only the words are drawn.
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const qreal y = (height() - m_lineHeight) / 2;
    qreal x = (this->width() - width) / 2;
    for (const QStaticText& laidOut : words) {
        painter.drawStaticText(QPointF(x, y), laidOut);
        x += laidOut.size().width() + m_space;
    }
}

void Countdown::changeEvent(QEvent* event)
{
    // Laid out for a font: a new one lays them out again.
    if (event->type() == QEvent::FontChange) {
        m_words.clear();
        m_space = -1;
    }
    QLabel::changeEvent(event);
}

// Last: Xlib's names would clash with Qt's above.
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool Countdown::putOwnPixels()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !testAttribute(Qt::WA_WState_Created))
        return false;
    const auto id = ::Window(winId());
    const int screen = DefaultScreen(display);
    if (!m_depthKnown) {
        // Pixels as the screen's own visual has them, or Qt paints.
        XWindowAttributes attributes{};
        m_depthKnown = true;
        if (!XGetWindowAttributes(display, id, &attributes) || attributes.depth != 24
            || attributes.visual != DefaultVisual(display, screen)) {
            m_ownWindow = false;
            setAttribute(Qt::WA_PaintOnScreen, false);
            update();
            return false;
        }
    }
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (pixels.isEmpty())
        return true;
    if (m_pixels.size() != pixels)
        m_pixels = QImage(pixels, QImage::Format_RGB32);
    m_pixels.setDevicePixelRatio(dpr);
    m_pixels.fill(palette().color(backgroundRole()));
    {
        QPainter painter(&m_pixels);
        paintWords(painter);
    }
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(m_pixels.bits()), uint(pixels.width()), uint(pixels.height()),
                                 32, int(m_pixels.bytesPerLine()));
    if (!image)
        return false;
    XPutImage(display, id, DefaultGC(display, screen), image, 0, 0, 0, 0, uint(pixels.width()), uint(pixels.height()));
    // The pixels are the image's; only the description goes.
    image->data = nullptr;
    XDestroyImage(image);
    XFlush(display);
    return true;
}

const QStaticText& Countdown::word(const QString& text)
{
    auto found = m_words.find(text);
    if (found == m_words.end()) {
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), font());
        found = m_words.insert(text, laidOut);
    }
    return *found;
}
