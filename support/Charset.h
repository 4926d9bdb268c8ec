#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// A layout text as a control with a font of the given character set shows
// it: the text is stored as Unicode, converted to the system's 8-bit code
// page (Windows-1252) and its bytes read in the character set's code page.
// Character sets: 0 ANSI and 1 DEFAULT (unchanged), 238 EASTEUROPE
// (Windows-1250), the ones the layouts use.
QString textInCharset(const QString& layoutText, int charset);

// Applies textInCharset to the caption of every button and label under
// root that carries a "charset" property in its layout.
void applyLayoutCharsets(QWidget* root);

// Bytes in a single-byte code page ("WINDOWS-1251") read as text, one
// character for each byte: a byte the code page leaves undefined is
// U+FFFD. Empty when the system knows no such code page.
QString textInCodePage(const QByteArray& bytes, const char* codePage);
