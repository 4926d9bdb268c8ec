/*
 * Reduces the player's track list to one video track and its rotation to a filter string.
 */
#include "Orientation.h"

#include <QVariantMap>

#include <tuple>

QString Orientation::filtersFor(const QVariantList& tracks)
{
    // The track the player itself picks: forced, then default, then a
    // moving picture before a cover, then the first.
    const auto rank = [](const QVariantMap& t) {
        return std::tuple(t.value(QStringLiteral("forced")).toBool(), t.value(QStringLiteral("default")).toBool(),
                          !t.value(QStringLiteral("albumart")).toBool());
    };
    QVariantMap picked;
    for (const QVariant& entry : tracks) {
        const QVariantMap track = entry.toMap();
        // Strictly greater, so among equally ranked tracks the first in the list stays picked.
        if (track.value(QStringLiteral("type")).toString() == QLatin1String("video") && (picked.isEmpty() || rank(track) > rank(picked)))
            picked = track;
    }
    // Without a video track the map is empty, the rotation reads as 0 and no filter results.
    return filtersForTurn(int(picked.value(QStringLiteral("demux-rotation")).toLongLong() % 360));
}

QString Orientation::filtersForTurn(int degrees)
{
    // The % operator keeps the sign, so -90 is brought to 270 and meets its case below.
    degrees = (degrees % 360 + 360) % 360;
    switch (degrees) {
    case 0: return {};
    case 90: return QStringLiteral("lavfi-transpose=dir=clock");
    case 180: return QStringLiteral("lavfi-hflip,lavfi-vflip");
    case 270: return QStringLiteral("lavfi-transpose=dir=cclock");
    default: return QStringLiteral("lavfi-rotate=angle=%1*PI/180").arg(degrees);
    }
}
