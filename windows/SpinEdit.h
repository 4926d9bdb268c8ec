#pragma once

#include "Floor.h"

#include <QSpinBox>

// An integer field with arrows. Typing lets through only digits, signs and
// the decimal separator; pasted text is not filtered. The value is read
// from the text: a whole number clamped into the range, anything else the
// minimum.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    // The value as the field's text reads now (readClampedInteger); both
    // fields have minimum 0, so text that is not a number reads as 0.
    int readValue() const;

    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isTypeable(QChar c) const;
};
