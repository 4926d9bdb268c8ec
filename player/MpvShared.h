#pragma once

#include "Inside.h"

#include <QEvent>
#include <QString>
#include <QVariant>

#include <mpv/client.h>

#include <algorithm>
#include <climits>
#include <cmath>

// What the parts of MpvCore share: its own events, and the player's values
// in Qt's terms.

inline const QEvent::Type MpvWakeup = QEvent::Type(QEvent::registerEventType());
inline const QEvent::Type MpvRender = QEvent::Type(QEvent::registerEventType());

// A value the player gave, in Qt's terms.
inline QVariant toVariant(const mpv_node& node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING: return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG: return bool(node.u.flag);
    case MPV_FORMAT_INT64: return qlonglong(node.u.int64);
    case MPV_FORMAT_DOUBLE: return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list << toVariant(node.u.list->values[i]);
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), toVariant(node.u.list->values[i]));
        return map;
    }
    default: return {};
    }
}

// A crafted file can claim any time at all; the rest of the program counts
// whole seconds in an int.
inline double saneSeconds(double seconds)
{
    return std::isfinite(seconds) ? std::clamp(seconds, 0.0, double(INT_MAX)) : 0.0;
}

inline QString nodeString(const mpv_node& node)
{
    return node.format == MPV_FORMAT_STRING ? QString::fromUtf8(node.u.string) : QString();
}
