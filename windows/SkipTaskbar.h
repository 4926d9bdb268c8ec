#pragma once

#include "Floor.h"

class QWindow;

// No taskbar entry of its own for window, also where the window manager
// does not leave a transient dialog out of the taskbar (icewm). Set before
// each mapping: Qt keeps the state it finds on the unmapped window as it
// adds its own. Nothing on a platform other than X11.
void skipTaskbar(QWindow* window);
