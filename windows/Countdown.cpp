#include "Countdown.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVarLengthArray>

Countdown::Countdown(QWidget* parent) : QLabel(parent)
{
    // No safe area on a desktop: the label's repaint on each new text then
    // skips a walk up to the window for one.
    setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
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

void Countdown::paintEvent(QPaintEvent*)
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
    QPainter painter(this);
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
