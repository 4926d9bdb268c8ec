#include "Orientation.h"

#include <mpv/client.h>

#include <cstring>
#include <tuple>

namespace {

const mpv_node* field(const mpv_node& map, const char* name)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i)
        if (std::strcmp(map.u.list->keys[i], name) == 0)
            return &map.u.list->values[i];
    return nullptr;
}

bool flag(const mpv_node& track, const char* name)
{
    const mpv_node* value = field(track, name);
    return value && value->format == MPV_FORMAT_FLAG && value->u.flag;
}

qint64 number(const mpv_node& track, const char* name)
{
    const mpv_node* value = field(track, name);
    return value && value->format == MPV_FORMAT_INT64 ? value->u.int64 : 0;
}

} // namespace

QString Orientation::filtersFor(const mpv_node& trackList)
{
    if (trackList.format != MPV_FORMAT_NODE_ARRAY)
        return {};
    // The track the player itself picks: forced, then default, then a
    // moving picture before a cover, then the first.
    const mpv_node* picked = nullptr;
    const auto rank = [](const mpv_node& t) { return std::tuple(flag(t, "forced"), flag(t, "default"), !flag(t, "albumart")); };
    for (int i = 0; i < trackList.u.list->num; ++i) {
        const mpv_node& track = trackList.u.list->values[i];
        const mpv_node* type = field(track, "type");
        if (!type || type->format != MPV_FORMAT_STRING || std::strcmp(type->u.string, "video") != 0)
            continue;
        if (!picked || rank(track) > rank(*picked))
            picked = &track;
    }
    return picked ? filtersForTurn(int(number(*picked, "demux-rotation") % 360)) : QString();
}

QString Orientation::filtersForTurn(int degrees)
{
    degrees = (degrees % 360 + 360) % 360;
    switch (degrees) {
    case 0: return {};
    case 90: return QStringLiteral("lavfi-transpose=dir=clock");
    case 180: return QStringLiteral("lavfi-hflip,lavfi-vflip");
    case 270: return QStringLiteral("lavfi-transpose=dir=cclock");
    default: return QStringLiteral("lavfi-rotate=angle=%1*PI/180").arg(degrees);
    }
}
