#pragma once

#include "Inside.h"

#include <QFuture>
#include <QString>

// The program does not link libmpv: it would cost a third of the start-up
// before main() even runs. The library is opened on a thread once the
// window is on its way, and the player's mpv_* calls go through functions
// of the same names that wait for it and call on.
namespace MpvLoader {

// Opens the library on a thread: the future finishes once it is loaded,
// or found unusable (problem() then says why). Without it, the first
// player call opens the library itself.
QFuture<void> loading();

// Waits for the library. Empty when it and every function the player uses
// were found; otherwise why not, as the user reads it.
QString problem();

// what, followed by the loading problem when there is one.
QString withProblem(const QString& what);

} // namespace MpvLoader
