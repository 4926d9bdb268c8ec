#pragma once

#include "Floor.h"

#include "XPatch.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QVarLengthArray>

#include <memory>
#include <unordered_map>
#include <utility>

// The countdown, which changes every second: a label that paints its words
// from pictures of them it keeps, so after the first minute a second's
// repaint draws no text at all. Its size is fixed by its owner, so a new
// text costs no layout either. On X11, once Qt has painted it wholly in
// view, each new text goes straight to the screen through a small window of
// its own over the label's place, put together in the X server from the
// words' pictures kept there, and Qt's window image is left alone.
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
    // A word as drawn on the label's background, cut to its ink.
    struct Word {
        QImage image;
        int inkLeft = 0; // from the pen, in the X server's pixels
        qreal advance = 0;
        XPatch::Piece piece = 0;
    };
    struct Placed {
        Word* word;
        QPoint at; // in the label, in the X server's pixels
    };
    // What the pictures were drawn for: a change to any draws them again.
    struct Look {
        QRgb ink = 0, paper = 0;
        qreal scale = 0;
        int height = 0;
        bool operator==(const Look&) const = default;
    };

    void checkLook();
    Word& word(const QString& text);
    QVarLengthArray<Placed, 8> layOut();
    void paintWords(QPainter& painter);
    // Its own window made, moved, drawn or taken away, to match the label.
    void putOnScreen();
    void drawOnScreen();
    bool paintsForTheScreen() const;
    void followAncestors();
    // The label's place in its top-level window, in the X server's pixels;
    // empty when any of it is out of view.
    QRect placeInWindow() const;

    // "za", "min", "s" and the numbers up to 59: a few dozen at most. A
    // word stays where it is as others are added.
    std::unordered_map<QString, Word> m_words;
    // The last text's words, in order.
    QVarLengthArray<std::pair<QString, Word*>, 8> m_lastWords;
    Look m_look;
    // The font's space and line height, measured once per font.
    qreal m_space = -1;
    qreal m_lineHeight = 0;
    std::unique_ptr<XPatch> m_patch;
    QRect m_place;
    // It and the widgets up to its top-level window, whose moves move it.
    QList<QPointer<QWidget>> m_ancestors;
};
