#pragma once

#include "Floor.h"

#include <QString>

class QFileDialog;

// The file dialog's type, size and date columns in Serbian: Qt writes sizes
// and dates in the system's locale, whatever the program speaks.
void showFileColumnsInSerbian(QFileDialog* dialog);

// Serbian Cyrillic written in Latin letters; other text is left as it is.
QString latinFromCyrillic(const QString& text);
