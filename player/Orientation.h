#pragma once

#include "Inside.h"

#include <QString>
#include <QVariantList>

// How a film's picture is meant to be turned, as the player read it from
// the film (phones record upright films sideways and say so in the file).
namespace Orientation {

// The player's video filters that turn the picture of the video track the
// player picks from its track list (its "track-list", each track a map).
// Empty when the picture stands as it is stored. Mirrored films play as the
// player reads them: turned, never mirrored.
QString filtersFor(const QVariantList& tracks);

// The same for a turn of so many degrees clockwise.
QString filtersForTurn(int degrees);

} // namespace Orientation
