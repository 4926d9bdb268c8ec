#include "MpvCore.h"
#include "MpvLoader.h"

#include "app/Error.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <mpv/client.h>
#include <mpv/render.h>

#include <utility>

namespace {

const QEvent::Type MpvWakeup = QEvent::Type(QEvent::registerEventType());
const QEvent::Type MpvRender = QEvent::Type(QEvent::registerEventType());

void check(int status, const QString& what)
{
    if (status < 0)
        MpvCore::raise(what, status);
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
             {"idle", "yes"}, {"keep-open", "no"}, {"vo", "libmpv"}, {"hwdec", "no"},
             {"ao", "pipewire,pulse,alsa"}, {"audio-fallback-to-null", "yes"}, {"audio-client-name", "pustifilm"},
             {"osd-level", "0"}, {"volume-max", "100"}})
        setOption(name, value);
    check(mpv_initialize(m_handle), QStringLiteral("Plejer ne može da se pokrene"));

    char swType[] = MPV_RENDER_API_TYPE_SW;
    int advanced = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, swType},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    check(mpv_render_context_create(&m_render, m_handle, params), QStringLiteral("Plejer ne može da crta sliku"));

    for (auto [name, format] : {std::pair{"time-pos", MPV_FORMAT_DOUBLE}, {"duration", MPV_FORMAT_DOUBLE},
                                {"pause", MPV_FORMAT_FLAG}, {"idle-active", MPV_FORMAT_FLAG},
                                {"volume", MPV_FORMAT_DOUBLE}, {"mute", MPV_FORMAT_FLAG}})
        check(mpv_observe_property(m_handle, 0, name, format), QStringLiteral("Plejer ne javlja stanje"));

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

void MpvCore::loadFile(const QString& absolutePath)
{
    const QByteArray file = absolutePath.toUtf8();
    const char* load[] = {"loadfile", file.constData(), "replace", nullptr};
    if (int status = mpv_command(m_handle, load); status < 0)
        throw Error(QStringLiteral("Film \"%1\" ne može da se pusti: %2").arg(absolutePath, reasonText(status)));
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

bool MpvCore::render(QImage& image)
{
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
        return false;
    mpv_render_context_report_swap(m_render);
    return true;
}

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
                emit positionChanged(number);
            else if (name == QLatin1String("duration"))
                emit durationChanged(number);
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
        case MPV_EVENT_END_FILE: {
            auto* end = static_cast<mpv_event_end_file*>(ev->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                // The rest of the queue waits for the next round: the
                // receiver may open a modal box.
                if (!m_wakeupPending.exchange(true))
                    QCoreApplication::postEvent(this, new QEvent(MpvWakeup));
                emit playbackFailed(reasonText(end->error));
                return;
            }
            break;
        }
        default:
            break;
        }
    }
}
