#include "MpvCore.h"

#include "Orientation.h"
#include "app/Error.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFutureWatcher>
#include <QImage>
#include <QtConcurrent>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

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
    uchar* row = image.bits();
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
        throw Error(QStringLiteral("Plejer ne može da se pokrene"));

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
             // The software renderer cannot turn pictures (it aborts on a
             // turned one); turning is done by a filter per film instead.
             {"video-rotate", "no"},
             {"ao", "pipewire,pulse,alsa"}, {"audio-fallback-to-null", "yes"}, {"audio-client-name", "pustifilm"},
             {"osd-level", "0"}, {"volume-max", "100"}})
        setOption(name, value);
    check(mpv_initialize(m_handle), QStringLiteral("Plejer ne može da se pokrene"));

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
                                {"volume", MPV_FORMAT_DOUBLE}, {"mute", MPV_FORMAT_FLAG}})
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
    // The order matters: no callback may reach a half-destroyed player.
    if (m_render) {
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
        mpv_render_context_free(m_render);
    }
    if (m_handle) {
        mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
        mpv_terminate_destroy(m_handle);
    }
}

void MpvCore::setOption(const char* name, const char* value)
{
    check(mpv_set_option_string(m_handle, name, value),
          QStringLiteral("Plejer ne prihvata podešavanje %1=%2").arg(QLatin1String(name), QLatin1String(value)));
}

qint64 MpvCore::loadFile(const QString& absolutePath)
{
    const QByteArray file = absolutePath.toUtf8();
    const char* load[] = {"loadfile", file.constData(), "replace", nullptr};
    mpv_node result{};
    if (int status = mpv_command_ret(m_handle, load, &result); status < 0)
        throw Error(QStringLiteral("Film \"%1\" ne može da se pusti: %2").arg(absolutePath, reasonText(status)));
    qint64 entry = 0;
    if (result.format == MPV_FORMAT_NODE_MAP)
        for (int i = 0; i < result.u.list->num; ++i)
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 && result.u.list->values[i].format == MPV_FORMAT_INT64)
                entry = result.u.list->values[i].u.int64;
    mpv_free_node_contents(&result);
    // Read while the player opens it; the player waits for it when done.
    m_orientations.insert(entry, QtConcurrent::run([absolutePath]() noexcept {
        try {
            return Orientation::filtersFor(absolutePath);
        } catch (...) {
            return QString();
        }
    }));
    return entry;
}

void MpvCore::stop()
{
    const char* stop[] = {"stop", nullptr};
    check(mpv_command(m_handle, stop), QStringLiteral("Plejer ne može da zaustavi film"));
}

void MpvCore::setPaused(bool paused)
{
    int flag = paused ? 1 : 0;
    check(mpv_set_property(m_handle, "pause", MPV_FORMAT_FLAG, &flag), QStringLiteral("Plejer ne prihvata naredbu"));
}

void MpvCore::cyclePause()
{
    const char* cycle[] = {"cycle", "pause", nullptr};
    check(mpv_command(m_handle, cycle), QStringLiteral("Plejer ne može da pauzira"));
}

void MpvCore::setMuted(bool muted)
{
    int flag = muted ? 1 : 0;
    check(mpv_set_property(m_handle, "mute", MPV_FORMAT_FLAG, &flag), QStringLiteral("Plejer ne može da utiša zvuk"));
}

void MpvCore::seek(double seconds)
{
    const QByteArray to = QByteArray::number(seconds, 'f', 3);
    const char* cmd[] = {"seek", to.constData(), "absolute", nullptr};
    check(mpv_command(m_handle, cmd), QStringLiteral("Plejer ne može da premota film"));
}

void MpvCore::setVolume(double volume)
{
    check(mpv_set_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &volume),
          QStringLiteral("Plejer ne može da podesi jačinu zvuka"));
}

double MpvCore::volume() const
{
    double volume = 0;
    check(mpv_get_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &volume),
          QStringLiteral("Plejer ne javlja jačinu zvuka"));
    return volume;
}

int MpvCore::droppedFrames() const
{
    qint64 output = 0, decoder = 0;
    mpv_get_property(m_handle, "frame-drop-count", MPV_FORMAT_INT64, &output);
    mpv_get_property(m_handle, "decoder-frame-drop-count", MPV_FORMAT_INT64, &decoder);
    return int(output + decoder);
}

MpvCore::Rendered MpvCore::render(QImage& image)
{
    mpv_render_frame_info next{};
    mpv_render_context_get_info(m_render, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &next});
    const bool fresh = (next.flags & MPV_RENDER_FRAME_INFO_PRESENT) && !(next.flags & MPV_RENDER_FRAME_INFO_REDRAW);

    int size[2] = {image.width(), image.height()};
    size_t stride = size_t(image.bytesPerLine());
    char format[] = "bgr0";
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_render, params) < 0)
        return Rendered::Nothing;
    makeOpaque(image);
    return fresh ? Rendered::NewFrame : Rendered::SameFrame;
}

void MpvCore::reportSwap() noexcept { mpv_render_context_report_swap(m_render); }

bool MpvCore::event(QEvent* event)
{
    if (event->type() == MpvRender) {
        m_renderPending = false;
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

void MpvCore::handleEvents()
{
    for (;;) {
        mpv_event* ev = mpv_wait_event(m_handle, 0);
        switch (ev->event_id) {
        case MPV_EVENT_NONE:
            return;
        case MPV_EVENT_PROPERTY_CHANGE: {
            auto* prop = static_cast<mpv_event_property*>(ev->data);
            const QLatin1String name(prop->name);
            const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
            const double number = has && prop->format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(prop->data) : 0;
            const bool flag = has && prop->format == MPV_FORMAT_FLAG && *static_cast<int*>(prop->data);
            if (name == QLatin1String("time-pos"))
                emit positionChanged(saneSeconds(number));
            else if (name == QLatin1String("duration"))
                emit durationChanged(saneSeconds(number));
            else if (name == QLatin1String("pause"))
                emit pauseChanged(flag);
            else if (name == QLatin1String("idle-active"))
                emit idleChanged(flag);
            else if (name == QLatin1String("volume"))
                emit volumeChanged(number);
            else if (name == QLatin1String("mute"))
                emit muteChanged(flag);
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            emit fileLoaded();
            break;
        case MPV_EVENT_START_FILE:
            m_startedEntry = static_cast<mpv_event_start_file*>(ev->data)->playlist_entry_id;
            break;
        case MPV_EVENT_HOOK:
            preloaded(static_cast<mpv_event_hook*>(ev->data)->id);
            break;
        case MPV_EVENT_END_FILE: {
            auto* end = static_cast<mpv_event_end_file*>(ev->data);
            m_orientations.remove(end->playlist_entry_id);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                // The rest of the queue waits for the next round: the
                // receiver may open a modal box.
                if (!m_wakeupPending.exchange(true))
                    QCoreApplication::postEvent(this, new QEvent(MpvWakeup));
                emit fileEnded(end->playlist_entry_id, reasonText(end->error));
                return;
            }
            emit fileEnded(end->playlist_entry_id, QString());
            break;
        }
        default:
            break;
        }
    }
}

void MpvCore::preloaded(quint64 hook)
{
    // The only hook: the film that started last is open, its picture not
    // yet decoded.
    const qint64 entry = m_startedEntry;
    const auto found = m_orientations.constFind(entry);
    if (found == m_orientations.cend() || found->isFinished()) {
        continueHook(hook, entry);
        return;
    }
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, hook, entry] {
        watcher->deleteLater();
        continueHook(hook, entry);
    });
    watcher->setFuture(*found);
}

void MpvCore::continueHook(quint64 hook, qint64 entry)
{
    if (const auto found = m_orientations.constFind(entry); found != m_orientations.cend()) {
        const QByteArray filters = found->result().toUtf8();
        // For this film only; should the player refuse, it shows the
        // picture as stored.
        if (!filters.isEmpty())
            mpv_set_property_string(m_handle, "file-local-options/vf", filters.constData());
    }
    mpv_hook_continue(m_handle, hook);
}
