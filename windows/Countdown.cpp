#include "Countdown.h"

#include "XPatch.h"

#include <QBackingStore>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>

#include <cmath>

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
    checkLook();
    m_place = placeInWindow();
    if (m_place.isEmpty() || !window()->testAttribute(Qt::WA_WState_Created)) {
        m_patch->hide();
        return;
    }
    drawOnScreen();
}

void Countdown::drawOnScreen()
{
    QList<XPatch::Placed> pieces;
    for (const Placed& p : layOut()) {
        Word& w = *p.word;
        if (!w.piece)
            w.piece = m_patch->upload(w.image);
        if (!w.piece) {
            m_patch->hide();
            return;
        }
        pieces.append({w.piece, QRect(p.at, w.image.size())});
    }
    if (!m_patch->show(window(), m_place, QColor::fromRgb(m_look.paper), pieces))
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
    // The background is the label's own fill; only the words are drawn,
    // as their own window shows them.
    checkLook();
    const qreal scale = m_look.scale;
    for (const Placed& p : layOut())
        painter.drawImage(QPointF(p.at) / scale, p.word->image);
}

void Countdown::checkLook()
{
    const qreal scale = devicePixelRatioF();
    const Look look{palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()).rgb(),
                    palette().color(backgroundRole()).rgb(), scale, (QSizeF(size()) * scale).toSize().height()};
    if (look == m_look && m_space >= 0)
        return;
    m_words.clear();
    m_lastWords.clear();
    if (m_patch)
        m_patch->dropPieces();
    m_look = look;
    const QFontMetricsF metrics(font());
    m_space = metrics.horizontalAdvance(QLatin1Char(' '));
    m_lineHeight = metrics.height();
}

QVarLengthArray<Countdown::Placed, 8> Countdown::layOut()
{
    // As the last paint found it, unless a change since says otherwise:
    // any change of scale or size is painted before a tick can follow.
    if (m_space < 0)
        checkLook();
    const qreal scale = m_look.scale;
    QVarLengthArray<Placed, 8> placed;
    qreal width = 0;
    qsizetype n = 0;
    for (const auto w : QStringTokenizer(text(), QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Most words are the last second's, where they were: found without
        // a look-up.
        if (n == m_lastWords.size())
            m_lastWords.append({w.toString(), nullptr});
        else if (m_lastWords[n].first != w)
            m_lastWords[n] = {w.toString(), nullptr};
        auto& [key, found] = m_lastWords[n++];
        if (!found)
            found = &word(key);
        placed.append({found, {}});
        width += found->advance;
    }
    m_lastWords.resize(n);
    if (placed.isEmpty())
        return placed;
    width += m_space * qreal(placed.size() - 1);
    // Centred, each word from a whole pixel, so its picture fits anywhere.
    qreal x = (this->width() - width) / 2;
    QVarLengthArray<Placed, 8> inked;
    for (Placed& p : placed) {
        if (!p.word->image.isNull())
            inked.append({p.word, QPoint(qRound(x * scale) + p.word->inkLeft, 0)});
        x += p.word->advance + m_space;
    }
    return inked;
}

Countdown::Word& Countdown::word(const QString& text)
{
    auto found = m_words.find(text);
    if (found != m_words.end())
        return found->second;
    Word& w = m_words[text];
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font());
    w.advance = laidOut.size().width();
    // Room on both sides for letters that reach past their advance.
    const qreal scale = m_look.scale;
    const int pad = int(std::ceil(m_lineHeight * scale / 2)) + 1;
    const QColor background = QColor::fromRgb(m_look.paper);
    QImage canvas(int(std::ceil(w.advance * scale)) + 2 * pad, m_look.height, QImage::Format_RGB32);
    if (canvas.isNull())
        return w;
    canvas.fill(background);
    canvas.setDevicePixelRatio(scale);
    {
        QPainter painter(&canvas);
        painter.setFont(font());
        painter.setPen(QColor::fromRgb(m_look.ink));
        painter.drawStaticText(QPointF(pad / scale, (height() - m_lineHeight) / 2), laidOut);
    }
    // Cut to the columns with ink in them.
    int left = canvas.width(), right = -1;
    const QRgb paperPixel = background.rgb();
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            if (line[x] != paperPixel) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    if (right < left)
        return w;
    w.image = canvas.copy(left, 0, right - left + 1, canvas.height());
    w.image.setDevicePixelRatio(scale);
    w.inkLeft = left - pad;
    return w;
}

void Countdown::changeEvent(QEvent* event)
{
    // Drawn in a font and colours: new ones draw them again.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::StyleChange:
        m_space = -1;
        break;
    default:
        break;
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
