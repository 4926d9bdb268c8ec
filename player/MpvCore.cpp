#include "MpvCore.h"
#include "MpvLoader.h"

#include "Orientation.h"
#include "support/Error.h"
#include "support/FilmCheck.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QVariant>
#include <QtConcurrent>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// How long the end of the program waits for the player to stop.
constexpr std::chrono::milliseconds teardownLimit{500};

// A value the player gave, in Qt's terms.
QVariant toVariant(const mpv_node& node)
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

const QEvent::Type MpvWakeup = QEvent::Type(QEvent::registerEventType());
const QEvent::Type MpvRender = QEvent::Type(QEvent::registerEventType());

void check(int status, const QString& what)
{
    if (status < 0)
        MpvCore::raise(what, status);
}

// A crafted file can claim any time at all; the rest of the program counts
// whole seconds in an int.
double saneSeconds(double seconds)
{
    return std::isfinite(seconds) ? std::clamp(seconds, 0.0, double(INT_MAX)) : 0.0;
}

// The fourth byte of the renderer's pixels is undefined; shown on a surface
// with alpha, it would make them see-through.
void makeOpaque(QImage& image)
{
    auto* row = const_cast<uchar*>(image.constBits());
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y, row += image.bytesPerLine()) {
        auto* pixel = reinterpret_cast<quint32*>(row);
        for (int x = 0; x < width; ++x)
            pixel[x] |= 0xff000000u;
    }
}

} // namespace

QString MpvCore::reasonText(int status)
{
    // Known reasons in the interface's language; anything else in the
    // player's own words.
    switch (status) {
    case MPV_ERROR_UNKNOWN_FORMAT: return QStringLiteral("format fajla nije prepoznat");
    case MPV_ERROR_LOADING_FAILED: return QStringLiteral("fajl nije mogao da se učita");
    case MPV_ERROR_NOTHING_TO_PLAY: return QStringLiteral("u fajlu nema ni slike ni zvuka");
    case MPV_ERROR_NOMEM: return QStringLiteral("nema dovoljno memorije");
    default: break;
    }
    QString text = QString::fromUtf8(mpv_error_string(status));
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'.'))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("greška plejera %1").arg(status) : text;
}

void MpvCore::raise(const QString& what, int status)
{
    throw Error(QStringLiteral("%1: %2").arg(what, reasonText(status)));
}

int MpvCore::commandRefused() { return MPV_ERROR_COMMAND; }

MpvCore::MpvCore(QObject* parent) : QObject(parent)
{
    m_handle = mpv_create();
    if (!m_handle)
        throw Error(MpvLoader::withProblem(QStringLiteral("Plejer ne može da se pokrene")));

    // Exactly the file it is given: no config files, scripts, on-screen
    // controller, URL hooks, side files or playlists that point elsewhere.
    for (auto [name, value] : {
             std::pair{"config", "no"}, {"load-scripts", "no"}, {"ytdl", "no"}, {"osc", "no"},
             {"load-stats-overlay", "no"}, {"load-osd-console", "no"}, {"load-auto-profiles", "no"},
             {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"}, {"terminal", "no"},
             {"access-references", "no"}, {"load-unsafe-playlists", "no"}, {"sub-auto", "no"},
             {"audio-file-auto", "no"}, {"cover-art-auto", "no"}, {"resume-playback", "no"},
             {"idle", "yes"}, {"keep-open", "no"}, {"vo", "libmpv"},
             // Decoding on the graphics chip where there is one, copied back
             // for the software renderer; software elsewhere.
             {"hwdec", "auto-copy-safe"},
             // mpv leaves turning to this output, whose software renderer
             // aborts on a turned picture; a filter per film turns it instead.
             {"video-rotate", "no"},
             // The picture's YUV to RGB through libswscale's SIMD paths, not
             // zimg's exact ones: half the CPU of a 4K frame here, its
             // colours within two levels of ffmpeg's own conversion.
             {"sws-allow-zimg", "no"}, {"sws-fast", "yes"},
             {"ao", "pipewire,pulse,alsa"}, {"audio-fallback-to-null", "yes"}, {"audio-client-name", "pustifilm"},
             {"osd-level", "0"}, {"volume-max", "100"}})
        setOption(name, value);
    check(mpv_initialize(m_handle), QStringLiteral("Plejer ne može da se pokrene"));
    // The one call that waits for the core: before there is any video
    // output for it to wait on in turn.
    check(mpv_get_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &m_volume), QStringLiteral("Plejer ne javlja jačinu zvuka"));

    // Without advanced control: this thread renders and also waits on the
    // player's core, which that mode forbids on pain of a lasting freeze.
    char swType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, swType},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    check(mpv_render_context_create(&m_render, m_handle, params), QStringLiteral("Plejer ne može da crta sliku"));

    for (auto [name, format] : {std::pair{"time-pos", MPV_FORMAT_DOUBLE}, {"duration", MPV_FORMAT_DOUBLE},
                                {"pause", MPV_FORMAT_FLAG}, {"idle-active", MPV_FORMAT_FLAG},
                                {"volume", MPV_FORMAT_DOUBLE}, {"mute", MPV_FORMAT_FLAG},
                                {"frame-drop-count", MPV_FORMAT_INT64}, {"decoder-frame-drop-count", MPV_FORMAT_INT64}})
        check(mpv_observe_property(m_handle, 0, name, format), QStringLiteral("Plejer ne javlja stanje"));
    // Each film waits, once opened, until its picture's turn is known.
    check(mpv_hook_add(m_handle, 0, "on_preloaded", 0), QStringLiteral("Plejer ne javlja stanje"));

    // Callbacks come from the player's threads; each posts at most one
    // pending event to the GUI thread.
    mpv_set_wakeup_callback(m_handle, [](void* self) {
        auto* core = static_cast<MpvCore*>(self);
        if (!core->m_wakeupPending.exchange(true))
            QCoreApplication::postEvent(core, new QEvent(MpvWakeup));
    }, this);
    mpv_render_context_set_update_callback(m_render, [](void* self) {
        auto* core = static_cast<MpvCore*>(self);
        if (!core->m_renderPending.exchange(true))
            QCoreApplication::postEvent(core, new QEvent(MpvRender), Qt::HighEventPriority);
    }, this);
}

MpvCore::~MpvCore()
{
    // No callback reaches this object once it is gone.
    if (m_render)
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    if (m_handle)
        mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
    // The player ends on a thread of its own, waited for a while only: a
    // film's file whose reads never return holds the player's core for
    // ever, and the program ends all the same. In this order: no film
    // waiting in its hook is let go on by a destroyed player, and the files
    // stay open until the player is done with them.
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread teardown([hooks = std::move(m_hooks), render = m_render, handle = m_handle, files = m_files.values(),
                          ended = std::move(ended)]() mutable {
        for (QFuture<void>& hook : hooks)
            hook.waitForFinished();
        if (render)
            mpv_render_context_free(render);
        if (handle)
            mpv_terminate_destroy(handle);
        for (int fd : files)
            ::close(fd);
        ended.set_value();
    });
    if (done.wait_for(teardownLimit) == std::future_status::ready) {
        teardown.join();
    } else {
        teardown.detach();
        std::fputs("pustifilm: plejer se ne zaustavlja; program se završava bez njega\n", stderr);
    }
}

void MpvCore::setOption(const char* name, const char* value)
{
    check(mpv_set_option_string(m_handle, name, value),
          QStringLiteral("Plejer ne prihvata podešavanje %1=%2").arg(QLatin1String(name), QLatin1String(value)));
}

quint64 MpvCore::queue(Pending pending)
{
    m_pending.insert(++m_lastReply, std::move(pending));
    return m_lastReply;
}

void MpvCore::command(std::initializer_list<const char*> args, Pending pending)
{
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    const bool control = pending.kind == Pending::Load || pending.kind == Pending::Control;
    const QString what = pending.what;
    const quint64 id = queue(std::move(pending));
    if (int status = mpv_command_async(m_handle, id, argv.data()); status < 0) {
        m_pending.remove(id);
        raise(what, status);
    }
    if (control)
        ++m_controlsPending;
}

void MpvCore::setProperty(const char* name, int format, void* value, const QString& what)
{
    const quint64 id = queue({Pending::Property, 0, name, format, what});
    if (int status = mpv_set_property_async(m_handle, id, name, mpv_format(format), value); status < 0) {
        m_pending.remove(id);
        raise(what, status);
    }
    ++m_setsPending[name];
}

qint64 MpvCore::loadFile(const QString& absolutePath)
{
    const QString what = QStringLiteral("Film \"%1\" ne može da se pusti").arg(absolutePath);
    // The player reads the file checked here through this descriptor, never
    // the path again: a path turned since into a FIFO or a device does not
    // reach it. Opened without waiting for a FIFO's writer.
    const OpenedFilm opened = openFilm(absolutePath);
    if (opened.fd < 0)
        throw Error(QStringLiteral("%1: %2").arg(what, opened.problem));
    const int fd = opened.fd;
    const QByteArray file = "fd://" + QByteArray::number(fd);
    const qint64 load = m_lastLoad + 1;
    try {
        command({"loadfile", file.constData(), "replace"}, {Pending::Load, load, {}, 0, what});
    } catch (...) {
        ::close(fd);
        throw;
    }
    m_files.insert(load, fd);
    m_lastLoad = load;
    m_ownPicture = false;
    while (m_loadOfEntry.size() > 8)
        m_loadOfEntry.erase(std::min_element(m_loadOfEntry.keyBegin(), m_loadOfEntry.keyEnd()).base());
    return load;
}

void MpvCore::closeFile(qint64 load)
{
    if (const auto found = m_files.constFind(load); found != m_files.cend()) {
        ::close(*found);
        m_files.erase(found);
    }
}

void MpvCore::closeFilesBefore(qint64 load)
{
    for (auto it = m_files.begin(); it != m_files.end();)
        if (it.key() < load) {
            ::close(*it);
            it = m_files.erase(it);
        } else {
            ++it;
        }
}

void MpvCore::stop() { command({"stop"}, {Pending::Control, 0, {}, 0, QStringLiteral("Plejer ne može da zaustavi film")}); }

void MpvCore::setPaused(bool paused)
{
    int flag = paused ? 1 : 0;
    setProperty("pause", MPV_FORMAT_FLAG, &flag, QStringLiteral("Plejer ne prihvata naredbu"));
}

void MpvCore::setMuted(bool muted)
{
    int flag = muted ? 1 : 0;
    setProperty("mute", MPV_FORMAT_FLAG, &flag, QStringLiteral("Plejer ne može da utiša zvuk"));
}

void MpvCore::seek(double seconds)
{
    const QByteArray to = QByteArray::number(seconds, 'f', 3);
    command({"seek", to.constData(), "absolute"}, {Pending::Command, 0, {}, 0, QStringLiteral("Plejer ne može da premota film")});
}

void MpvCore::setVolume(double volume)
{
    setProperty("volume", MPV_FORMAT_DOUBLE, &volume, QStringLiteral("Plejer ne može da podesi jačinu zvuka"));
    m_volume = volume;
}

bool MpvCore::nextIsNew()
{
    mpv_render_frame_info next{};
    mpv_render_context_get_info(m_render, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &next});
    return (next.flags & MPV_RENDER_FRAME_INFO_PRESENT) && !(next.flags & MPV_RENDER_FRAME_INFO_REDRAW);
}

bool MpvCore::skipOtherFilm()
{
    const bool fresh = nextIsNew();
    // Once the latest film has started, a new frame is its own; until then
    // the output shows what the one before left.
    if (m_ownPicture || (m_startedLoad == m_lastLoad && fresh))
        return false;
    discard(fresh);
    return true;
}

MpvCore::Rendered MpvCore::render(QImage& image, bool opaque)
{
    if (skipOtherFilm())
        return Rendered::OtherFilm;
    const bool fresh = nextIsNew();
    int size[2] = {image.width(), image.height()};
    size_t stride = size_t(image.bytesPerLine());
    char format[] = "bgr0";
    int block = 0;
    // Not bits(): the image may be a view of the window's own pixels.
    void* pixels = const_cast<uchar*>(image.constBits());
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_render, params) < 0)
        return Rendered::Nothing;
    m_ownPicture = true;
    if (opaque)
        makeOpaque(image);
    return fresh ? Rendered::NewFrame : Rendered::SameFrame;
}

void MpvCore::discard() { discard(nextIsNew()); }

void MpvCore::discard(bool fresh)
{
    // Taken and dropped, so the player goes on without waiting for it.
    int skip = 1, block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_render, params) >= 0 && fresh)
        reportSwap();
}

void MpvCore::reportSwap() noexcept { mpv_render_context_report_swap(m_render); }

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
            if (ev->error >= 0)
                propertyChanged(ev->data);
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
            emit fileLoaded();
            break;
        case MPV_EVENT_START_FILE:
            m_startedLoad = m_loadOfEntry.value(static_cast<mpv_event_start_file*>(ev->data)->playlist_entry_id);
            // Loads before it that never started never will: the player
            // never opened their files.
            if (m_startedLoad)
                closeFilesBefore(m_startedLoad);
            m_ownPicture = false;
            break;
        case MPV_EVENT_HOOK:
            preloaded(static_cast<mpv_event_hook*>(ev->data)->id);
            break;
        case MPV_EVENT_END_FILE: {
            auto* end = static_cast<mpv_event_end_file*>(ev->data);
            const qint64 load = m_loadOfEntry.take(end->playlist_entry_id);
            // The player let go of the file before saying so.
            closeFile(load);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                postWakeup();
                emit fileEnded(load, reasonText(end->error));
                return;
            }
            emit fileEnded(load, QString());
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
    else if (name == "pause")
        emit pauseChanged(flag);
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
}

void MpvCore::preloaded(quint64 hook)
{
    // The only hook: the film that started last is open, its picture not
    // yet decoded. Its turn is read from the player's own track list and
    // set, and the film let go on elsewhere: these calls wait for the core.
    mpv_handle* handle = m_handle;
    m_hooks.removeIf([](const QFuture<void>& done) { return done.isFinished(); });
    m_hooks.append(QtConcurrent::run([handle, hook]() noexcept {
        mpv_node tracks{};
        if (mpv_get_property(handle, "track-list", MPV_FORMAT_NODE, &tracks) >= 0) {
            QByteArray filters;
            try {
                filters = Orientation::filtersFor(toVariant(tracks).toList()).toUtf8();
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
