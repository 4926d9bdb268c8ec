#include "Countdown.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

Countdown::Countdown(QWidget* parent) : QLabel(parent) {}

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
    // The background is the label's own fill; only the words are drawn.
    const QStringList words = text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qreal space = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
    qreal width = words.isEmpty() ? 0 : space * qreal(words.size() - 1);
    for (const QString& w : words)
        width += word(w).size().width();
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const qreal y = (height() - QFontMetricsF(font()).height()) / 2;
    qreal x = (this->width() - width) / 2;
    for (const QString& w : words) {
        const QStaticText& laidOut = word(w);
        painter.drawStaticText(QPointF(x, y), laidOut);
        x += laidOut.size().width() + space;
    }
}

void Countdown::changeEvent(QEvent* event)
{
    // Laid out for a font: a new one lays them out again.
    if (event->type() == QEvent::FontChange)
        m_words.clear();
    QLabel::changeEvent(event);
}
