#pragma once

#include "Floor.h"

#include <QHash>
#include <QLabel>
#include <QStaticText>

// The countdown, which changes every second: a label that paints its words
// from laid-out text it keeps, so after the first minute a second's repaint
// shapes no text at all. Its size is fixed by its owner, so a new text costs
// no layout either.
class Countdown : public QLabel {
    Q_OBJECT
public:
    explicit Countdown(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const QStaticText& word(const QString& text);

    // "za", "min", "s" and the numbers up to 59: a few dozen at most.
    QHash<QString, QStaticText> m_words;
    // The font's space and line height, measured once per font.
    qreal m_space = -1;
    qreal m_lineHeight = 0;
};
