#pragma once

#include "Inside.h"

#include <QIcon>

// The control bar's pictures, drawn here rather than looked up in the
// desktop's icon theme: the same on every desktop, and no theme search at
// start-up.
namespace Icons {
enum class Kind { Play, Pause, Stop, Volume, Muted, FullScreen, LeaveFullScreen, Tracks };
QIcon icon(Kind kind, const QColor& colour);
}
