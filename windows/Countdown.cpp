#include "Countdown.h"

#include "XPatch.h"

#include <QBackingStore>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVarLengthArray>

Countdown::Countdown(QWidget* parent) : QLabel(parent), m_patch(XPatch::create())
{
    // No safe area on a desktop: the label's repaint on each new text then
    // skips a walk up to the window for one.
    setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
}

Countdown::~Countdown() = default;

void Countdown::setCountdown(const QString& text)
{
    if (text == this->text())
        return;
    if (!m_patch || !m_patch->shown()) {
        setText(text);
        return;
    }
    // Its own window shows the new words: Qt's image of the window, under
    // it, is left as it was.
    const bool blocked = testAttribute(Qt::WA_UpdatesDisabled);
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, blocked);
    // Its place is as last found: every move, resize or hiding since has
    // been seen.
    drawOnScreen();
    if (!m_patch->shown())
        update();
}

QRect Countdown::placeInWindow() const
{
    // Its own window stands for the label's fill and words only where all
    // of the label is in view.
    if (!isVisible() || !autoFillBackground() || size().isEmpty() || visibleRegion() != QRegion(rect()))
        return {};
    const qreal scale = devicePixelRatioF();
    const QPointF at = QPointF(mapTo(window(), QPoint(0, 0))) * scale;
    return {at.toPoint(), (QSizeF(size()) * scale).toSize()};
}

void Countdown::putOnScreen()
{
    m_place = placeInWindow();
    if (m_place.isEmpty() || !window()->testAttribute(Qt::WA_WState_Created)) {
        m_patch->hide();
        return;
    }
    drawOnScreen();
}

void Countdown::drawOnScreen()
{
    if (m_pixels.size() != m_place.size())
        m_pixels = QImage(m_place.size(), QImage::Format_RGB32);
    m_pixels.setDevicePixelRatio(devicePixelRatioF());
    m_pixels.fill(palette().color(backgroundRole()));
    {
        QPainter painter(&m_pixels);
        paintWords(painter);
    }
    if (!m_patch->show(window(), m_place, m_pixels))
        m_patch->hide();
}

bool Countdown::paintsForTheScreen() const
{
    // Into the window's image, not a grab's.
    QBackingStore* store = window()->backingStore();
    return store && redirected(nullptr) == store->paintDevice();
}

void Countdown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintWords(painter);
    painter.end();
    // Painted for the screen, not into a grab: its own window takes over
    // from here.
    if (m_patch && paintsForTheScreen())
        putOnScreen();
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

void Countdown::changeEvent(QEvent* event)
{
    // Laid out for a font: a new one lays them out again.
    if (event->type() == QEvent::FontChange) {
        m_words.clear();
        m_space = -1;
    }
    QLabel::changeEvent(event);
}

void Countdown::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    // Drawn on its own at the paint that follows.
    followAncestors();
}

void Countdown::hideEvent(QHideEvent* event)
{
    if (m_patch)
        m_patch->hide();
    QLabel::hideEvent(event);
}

// It, or a widget between it and the window, moved or was resized, or went
// into another window (the player going full screen, and back).
bool Countdown::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (m_patch && m_patch->shown())
            putOnScreen();
        break;
    case QEvent::ParentChange:
        if (m_patch)
            m_patch->hide();
        followAncestors();
        break;
    default:
        break;
    }
    return QLabel::eventFilter(watched, event);
}

void Countdown::followAncestors()
{
    if (!m_patch)
        return;
    for (const QPointer<QWidget>& w : std::as_const(m_ancestors))
        if (w)
            w->removeEventFilter(this);
    m_ancestors.clear();
    for (QWidget* w = this; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_ancestors << w;
        if (w->isWindow())
            break;
    }
}
