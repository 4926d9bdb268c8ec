#pragma once

#include "Inside.h"

#include <QString>

#include <cstdint>

// How a film's picture is meant to be turned, as its container's display
// matrix says (phones record upright films sideways with such a matrix).
namespace Orientation {

// The player's video filters that show the picture the way ffmpeg's own
// autorotation does: turned, mirrored, or both. Empty when the picture
// stands as it is stored, or when the file cannot be read.
QString filtersFor(const QString& path);

// The same for a display matrix of nine 16.16/2.30 fixed-point values.
QString filtersForMatrix(const std::int32_t matrix[9]);

} // namespace Orientation
