/*
 * An integer spin box that accepts any text and gives it a meaning only on reading: stepping and
 * Qt's own text conversion both go through readClampedInteger with the current range, while a key
 * filter in front keeps unsuitable characters from being typed.
 */
#include "SpinEdit.h"

#include "support/TimeText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {}

int SpinEdit::readValue() const { return readClampedInteger(lineEdit()->text(), minimum(), maximum()); }

void SpinEdit::stepBy(int steps)
{
    // Steps from the text as it stands; setValue clamps the sum, so with a range of 0 to 10, a
    // field reading 9 stepped by 5 gives 10.
    setValue(readValue() + steps);
    selectAll();
}

QValidator::State SpinEdit::validate(QString&, int&) const
{
    // Any text may stand in the field; reading it decides what it means.
    return QValidator::Acceptable;
}

int SpinEdit::valueFromText(const QString& text) const { return readClampedInteger(text, minimum(), maximum()); }

bool SpinEdit::isTypeable(QChar c) const
{
    // Control characters pass because keys such as Backspace carry one as their text.
    return c.isDigit() || c == u'+' || c == u'-' || c == locale().decimalPoint().front()
           || c.category() == QChar::Other_Control;
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QApplication::beep();
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!shortcut && !text.isEmpty() && !std::all_of(text.begin(), text.end(), [this](QChar c) { return isTypeable(c); })) {
        QApplication::beep();
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}
