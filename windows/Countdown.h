#pragma once

#include "Floor.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStaticText>

#include <memory>

class XPatch;

// The countdown, which changes every second: a label that paints its words
// from laid-out text it keeps, so after the first minute a second's repaint
// shapes no text at all. Its size is fixed by its owner, so a new text costs
// no layout either. On X11, once Qt has painted it wholly in view, each new
// text goes straight to the screen through a small window of its own over
// the label's place, and Qt's window image is left alone.
class Countdown : public QLabel {
    Q_OBJECT
public:
    explicit Countdown(QWidget* parent = nullptr);
    ~Countdown() override;

    // The label's new text, as setText() but shown the cheapest way.
    void setCountdown(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QStaticText& word(const QString& text);
    void paintWords(QPainter& painter);
    // Its own window made, moved, drawn or taken away, to match the label.
    void putOnScreen();
    void drawOnScreen();
    bool paintsForTheScreen() const;
    void followAncestors();
    // The label's place in its top-level window, in the X server's pixels;
    // empty when any of it is out of view.
    QRect placeInWindow() const;

    // "za", "min", "s" and the numbers up to 59: a few dozen at most.
    QHash<QString, QStaticText> m_words;
    // The font's space and line height, measured once per font.
    qreal m_space = -1;
    qreal m_lineHeight = 0;
    std::unique_ptr<XPatch> m_patch;
    QImage m_pixels;
    QRect m_place;
    // It and the widgets up to its top-level window, whose moves move it.
    QList<QPointer<QWidget>> m_ancestors;
};
