#pragma once

#include "Inside.h"

#include <QByteArray>
#include <QString>
#include <array>

// HDR pictures in ordinary colours for the software renderer, which knows
// neither PQ nor HLG: ffmpeg's zscale and tonemap (mobius) chain, or for
// PQ the same mapping baked into a 3D table, at a fraction of its cost.
namespace ToneMap {
// The player's video filter for a film of this transfer ("pq" or "hlg")
// whose brightest pixel is peakNits (0: unknown).
QByteArray filterFor(const QString& transfer, double peakNits);
// The chain the table stands for, as ffmpeg's filters take it.
QByteArray referenceChain();
// One colour of BT.2020 RGB coded in this transfer (0 to 1, or above for
// the film's brighter than white) as BT.709's linear display light, as the
// chain maps it: unclipped, negative outside BT.709.
std::array<double, 3> map(const QString& transfer, double peakNits, std::array<double, 3> rgb);
}
