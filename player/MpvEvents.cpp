// MpvCore's side of the player's news: its events, the answers to what was
// asked of it, the properties it reports and the hook that lets a film go on.

#include "MpvCore.h"
#include "MpvShared.h"

#include "Orientation.h"

#include <QCoreApplication>
#include <QtConcurrent>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <mutex>

bool MpvCore::event(QEvent* event)
{
    if (event->type() == MpvRender) {
        m_renderPending = false;
        // This event jumps the queue: the player's news up to now first,
        // so the frame is known to be the latest film's or not.
        if (m_wakeupPending.exchange(false))
            handleEvents();
        if (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME)
            emit frameReady();
        return true;
    }
    if (event->type() == MpvWakeup) {
        m_wakeupPending = false;
        handleEvents();
        return true;
    }
    return QObject::event(event);
}

void MpvCore::postWakeup()
{
    if (!m_wakeupPending.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(MpvWakeup));
}

void MpvCore::handleEvents()
{
    for (;;) {
        mpv_event* ev = mpv_wait_event(m_handle, 0);
        switch (ev->event_id) {
        case MPV_EVENT_NONE:
            return;
        case MPV_EVENT_PROPERTY_CHANGE:
            propertyChanged(ev->data);
            break;
        case MPV_EVENT_GET_PROPERTY_REPLY:
            if (ev->reply_userdata != 0) {
                const auto* prop = static_cast<const mpv_event_property*>(ev->data);
                if (ev->reply_userdata == m_colourQuery) {
                    const bool known = ev->error >= 0 && prop->format == MPV_FORMAT_STRING;
                    colourKnown(known ? QString::fromUtf8(*static_cast<char**>(prop->data)) : QString(), known);
                }
            } else if (ev->error >= 0) {
                propertyChanged(ev->data);
            }
            break;
        case MPV_EVENT_COMMAND_REPLY:
        case MPV_EVENT_SET_PROPERTY_REPLY: {
            const void* result = ev->event_id == MPV_EVENT_COMMAND_REPLY ? &static_cast<mpv_event_command*>(ev->data)->result : nullptr;
            if (answered(ev->reply_userdata, ev->error, result)) {
                // The rest of the queue waits for the next round: the
                // receiver may open a modal box.
                postWakeup();
                return;
            }
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            addSubtitles(m_startedLoad);
            emit fileLoaded();
            break;
        case MPV_EVENT_START_FILE:
            m_startedLoad = m_loadOfEntry.value(static_cast<mpv_event_start_file*>(ev->data)->playlist_entry_id);
            // Loads before it that never started never will: the player
            // never opened their files.
            if (m_startedLoad)
                closeFilesBefore(m_startedLoad);
            m_ownPicture = false;
            m_colour = Colour::Unknown;
            m_colourQuery = 0;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            restarted();
            break;
        case MPV_EVENT_HOOK:
            preloaded(static_cast<mpv_event_hook*>(ev->data)->id);
            break;
        case MPV_EVENT_END_FILE: {
            auto* end = static_cast<mpv_event_end_file*>(ev->data);
            const qint64 load = m_loadOfEntry.take(end->playlist_entry_id);
            const bool cut = end->reason == MPV_END_FILE_REASON_EOF && shrank(load);
            // The player let go of the file before saying so.
            closeFile(load);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                postWakeup();
                emit fileEnded(load, reasonText(end->error));
                return;
            }
            emit fileEnded(load, QString(), cut);
            break;
        }
        default:
            break;
        }
    }
}

bool MpvCore::answered(quint64 id, int status, const void* result)
{
    const auto found = m_pending.constFind(id);
    if (found == m_pending.cend())
        return false;
    const Pending pending = *found;
    m_pending.erase(found);
    switch (pending.kind) {
    case Pending::Load:
        --m_controlsPending;
        if (status < 0) {
            closeFile(pending.load);
            emit fileEnded(pending.load, reasonText(status));
            return true;
        }
        if (const auto* node = static_cast<const mpv_node*>(result); node && node->format == MPV_FORMAT_NODE_MAP)
            for (int i = 0; i < node->u.list->num; ++i)
                if (qstrcmp(node->u.list->keys[i], "playlist_entry_id") == 0 && node->u.list->values[i].format == MPV_FORMAT_INT64)
                    m_loadOfEntry.insert(node->u.list->values[i].u.int64, pending.load);
        return false;
    case Pending::Control:
        --m_controlsPending;
        break;
    case Pending::Property:
        // Its report may have come before this answer, and been passed over:
        // once the last set is answered, the value is read back, refused
        // or not.
        if (--m_setsPending[pending.property] <= 0) {
            m_setsPending.remove(pending.property);
            if (pending.format != MPV_FORMAT_NONE)
                mpv_get_property_async(m_handle, 0, pending.property.constData(), mpv_format(pending.format));
        }
        break;
    case Pending::ToneMap:
        // Refused, the picture is shown as it comes.
        if (pending.load == m_startedLoad && m_colour == Colour::Mapping) {
            m_toneMapSet = true;
            if (status < 0) {
                m_colour = Colour::Plain;
                QMetaObject::invokeMethod(this, &MpvCore::frameReady, Qt::QueuedConnection);
            } else {
                askMapped();
            }
        }
        break;
    case Pending::Command:
        break;
    }
    if (status < 0 && !pending.what.isEmpty()) {
        emit failed(QStringLiteral("%1: %2").arg(pending.what, reasonText(status)));
        return true;
    }
    return false;
}

void MpvCore::propertyChanged(const void* data)
{
    const auto* prop = static_cast<const mpv_event_property*>(data);
    const QByteArray name(prop->name);
    // A report from before a set still on its way, or before a load or stop.
    if (m_setsPending.contains(name) || (name == "idle-active" && m_controlsPending > 0))
        return;
    const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
    const double number = has && prop->format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(prop->data) : 0;
    const qint64 count = has && prop->format == MPV_FORMAT_INT64 ? *static_cast<qint64*>(prop->data) : 0;
    const bool flag = has && prop->format == MPV_FORMAT_FLAG && *static_cast<int*>(prop->data);
    if (name == "time-pos")
        emit positionChanged(saneSeconds(number));
    else if (name == "duration")
        emit durationChanged(saneSeconds(number));
    else if (name == "pause") {
        // Held at a first frame, it is paused as asked all the same.
        if (!m_holding)
            emit pauseChanged(flag);
    }
    else if (name == "idle-active")
        emit idleChanged(flag);
    else if (name == "volume") {
        m_volume = number;
        emit volumeChanged(number);
    } else if (name == "mute")
        emit muteChanged(flag);
    else if (name == "frame-drop-count")
        m_droppedOutput = count;
    else if (name == "decoder-frame-drop-count")
        m_droppedDecoder = count;
    else if (name == "sub-text")
        m_subtitleText = has && prop->format == MPV_FORMAT_STRING ? QString::fromUtf8(*static_cast<char**>(prop->data)) : QString();
    else if (name == "track-list")
        readTracks(has && prop->format == MPV_FORMAT_NODE ? prop->data : nullptr);
    else if (name == "current-ao") {
        // The sound went to the output that plays nothing: no other worked.
        const bool none = has && prop->format == MPV_FORMAT_STRING && qstrcmp(*static_cast<char**>(prop->data), "null") == 0;
        if (none != m_noSoundOutput) {
            m_noSoundOutput = none;
            emit soundOutputChanged();
        }
    } else if (name == "video-out-params")
        pictureChanged(has && prop->format == MPV_FORMAT_NODE ? prop->data : nullptr);
}

void MpvCore::readTracks(const void* data)
{
    m_tracks.clear();
    const auto* list = static_cast<const mpv_node*>(data);
    if (list && list->format == MPV_FORMAT_NODE_ARRAY)
        for (int i = 0; i < list->u.list->num; ++i) {
            const mpv_node& entry = list->u.list->values[i];
            if (entry.format != MPV_FORMAT_NODE_MAP)
                continue;
            Track track;
            QString type;
            for (int k = 0; k < entry.u.list->num; ++k) {
                const char* key = entry.u.list->keys[k];
                const mpv_node& value = entry.u.list->values[k];
                if (qstrcmp(key, "type") == 0)
                    type = nodeString(value);
                else if (qstrcmp(key, "id") == 0 && value.format == MPV_FORMAT_INT64)
                    track.id = value.u.int64;
                else if (qstrcmp(key, "lang") == 0)
                    track.language = nodeString(value);
                else if (qstrcmp(key, "title") == 0)
                    track.title = nodeString(value);
                else if (qstrcmp(key, "selected") == 0 && value.format == MPV_FORMAT_FLAG)
                    track.selected = value.u.flag;
                else if (qstrcmp(key, "external") == 0 && value.format == MPV_FORMAT_FLAG)
                    track.external = value.u.flag;
            }
            if (type == u"audio" || type == u"sub") {
                track.type = type == u"audio" ? Track::Audio : Track::Subtitle;
                m_tracks.append(track);
            }
        }
    emit tracksChanged();
}

void MpvCore::preloaded(quint64 hook)
{
    // The only hook: the film that started last is open, its picture not
    // yet decoded. Its turn is read from the player's own track list and
    // set, and the film let go on elsewhere: these calls wait for the core.
    mpv_handle* handle = m_handle;
    m_hooks.removeIf([](const QFuture<void>& done) { return done.isFinished(); });
    m_hooks.append(QtConcurrent::run([handle, hook, turns = m_turns, load = m_startedLoad]() noexcept {
        mpv_node tracks{};
        if (mpv_get_property(handle, "track-list", MPV_FORMAT_NODE, &tracks) >= 0) {
            QByteArray filters;
            try {
                filters = Orientation::filtersFor(toVariant(tracks).toList()).toUtf8();
                const std::lock_guard held(turns->lock);
                turns->byLoad.insert(load, filters);
                while (turns->byLoad.size() > 8)
                    turns->byLoad.erase(std::min_element(turns->byLoad.keyBegin(), turns->byLoad.keyEnd()).base());
            } catch (...) {
            }
            mpv_free_node_contents(&tracks);
            // For this film only; should the player refuse, it shows the
            // picture as stored.
            if (!filters.isEmpty())
                mpv_set_property_string(handle, "file-local-options/vf", filters.constData());
        }
        mpv_hook_continue(handle, hook);
    }));
}
