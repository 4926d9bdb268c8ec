#pragma once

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
