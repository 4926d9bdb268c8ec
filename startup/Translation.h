#pragma once

#include <QString>

class QCoreApplication;
class QFileDialog;

// Qt's own texts (file dialog, context menus, standard buttons) in Serbian,
// dates and numbers in Serbian form, and nothing that Qt would keep between
// runs: its settings are pointed where nothing can be read or written.
void setUpLanguageAndSettings(QCoreApplication& app);

// The file dialog's type, size and date columns in Serbian: Qt writes sizes
// and dates in the system's locale, whatever the program speaks.
void showFileColumnsInSerbian(QFileDialog* dialog);

// Serbian Cyrillic written in Latin letters; other text is left as it is.
QString latinFromCyrillic(const QString& text);
