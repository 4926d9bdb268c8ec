#pragma once

#include "Floor.h"

class QCoreApplication;

// Qt's own texts (file dialog, context menus, standard buttons) in Serbian,
// dates and numbers in Serbian form, and nothing that Qt would keep between
// runs: its settings are pointed where nothing can be read or written.
void setUpLanguageAndSettings(QCoreApplication& app);
