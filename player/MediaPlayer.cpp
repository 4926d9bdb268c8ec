#include "MediaPlayer.h"

#include "ControlBar.h"
#include "Error.h"
#include "VideoView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <mpv/client.h>
#include <mpv/render.h>

#include <malloc.h>

#include <atomic>
#include <cmath>

#include <unistd.h>

namespace {

const QEvent::Type MpvWakeup = QEvent::Type(QEvent::registerEventType());
const QEvent::Type MpvRender = QEvent::Type(QEvent::registerEventType());

// Known reasons in the interface's language; anything else in the
// player's own words.
QString reasonText(int status)
{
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

[[noreturn]] void raisePlayerError(const QString& what, int status)
{
    throw Error(QStringLiteral("%1: %2").arg(what, reasonText(status)));
}

void check(int status, const QString& what)
{
    if (status < 0)
        raisePlayerError(what, status);
}

QString filmError(const QString& path, const QString& reason)
{
    return QStringLiteral("Film \"%1\" ne može da se pusti: %2").arg(path, reason);
}

// What is wrong with a path before the player tries it, or empty text.
// Only plain readable files go further: a folder, a FIFO or a device would
// make the player wait or read for ever.
QString pathProblem(const QFileInfo& info)
{
    if (!info.exists())
        return info.isSymLink() ? QStringLiteral("veza pokazuje na fajl koji ne postoji")
                                : QStringLiteral("fajl ne postoji");
    if (info.isDir())
        return QStringLiteral("to je fascikla, a ne fajl");
    if (!info.isFile())
        return QStringLiteral("to nije običan fajl");
    if (::access(QFile::encodeName(info.absoluteFilePath()).constData(), R_OK) != 0)
        return QStringLiteral("nema dozvole za čitanje");
    if (info.size() == 0)
        return QStringLiteral("fajl je prazan");
    return {};
}

} // namespace

struct MediaPlayer::Mpv {
    mpv_handle* handle = nullptr;
    mpv_render_context* render = nullptr;
    std::atomic<bool> wakeupPending{false};
    std::atomic<bool> renderPending{false};

    ~Mpv()
    {
        // The order matters: no callback may reach a half-destroyed player.
        if (render) {
            mpv_render_context_set_update_callback(render, nullptr, nullptr);
            mpv_render_context_free(render);
        }
        if (handle) {
            mpv_set_wakeup_callback(handle, nullptr, nullptr);
            mpv_terminate_destroy(handle);
        }
    }

    void setOption(const char* name, const char* value)
    {
        check(mpv_set_option_string(handle, name, value),
              QStringLiteral("Plejer ne prihvata podešavanje %1=%2").arg(QLatin1String(name), QLatin1String(value)));
    }
};

MediaPlayer::MediaPlayer(QWidget* parent)
    : QWidget(parent), m_mpv(std::make_unique<Mpv>())
{
    setAccessibleName(tr("Plejer"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);

    m_view = new VideoView(this);
    m_view->setAccessibleName(tr("Slika filma"));
    m_bar = new ControlBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_bar);

    Mpv& mpv = *m_mpv;
    mpv.handle = mpv_create();
    if (!mpv.handle)
        throw Error(QStringLiteral("Plejer ne može da se pokrene"));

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
        mpv.setOption(name, value);
    check(mpv_initialize(mpv.handle), QStringLiteral("Plejer ne može da se pokrene"));

    char swType[] = MPV_RENDER_API_TYPE_SW;
    int advanced = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, swType},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    check(mpv_render_context_create(&mpv.render, mpv.handle, params),
          QStringLiteral("Plejer ne može da crta sliku"));

    for (auto [name, format] : {std::pair{"time-pos", MPV_FORMAT_DOUBLE}, {"duration", MPV_FORMAT_DOUBLE},
                                {"pause", MPV_FORMAT_FLAG}, {"idle-active", MPV_FORMAT_FLAG},
                                {"volume", MPV_FORMAT_DOUBLE}, {"mute", MPV_FORMAT_FLAG}})
        check(mpv_observe_property(mpv.handle, 0, name, format), QStringLiteral("Plejer ne javlja stanje"));

    // Callbacks come from the player's threads; each posts at most one
    // pending event to the GUI thread.
    mpv_set_wakeup_callback(mpv.handle, [](void* self) {
        auto* player = static_cast<MediaPlayer*>(self);
        if (!player->m_mpv->wakeupPending.exchange(true))
            QCoreApplication::postEvent(player, new QEvent(MpvWakeup));
    }, this);
    mpv_render_context_set_update_callback(mpv.render, [](void* self) {
        auto* player = static_cast<MediaPlayer*>(self);
        if (!player->m_mpv->renderPending.exchange(true))
            QCoreApplication::postEvent(player, new QEvent(MpvRender), Qt::HighEventPriority);
    }, this);

    connect(m_bar, &ControlBar::playPauseClicked, this, &MediaPlayer::playPause);
    connect(m_bar, &ControlBar::stopClicked, this, &MediaPlayer::stopPlayback);
    connect(m_bar, &ControlBar::muteClicked, this, &MediaPlayer::toggleMute);
    connect(m_bar, &ControlBar::seekRequested, this, &MediaPlayer::seek);
    connect(m_bar, &ControlBar::volumeRequested, this, [this](int v) { setVolumeValue(v); });
    connect(m_bar, &ControlBar::fullScreenClicked, this, [this] { setFullScreenMode(!m_fullScreen); });
    connect(m_view, &VideoView::doubleClicked, this, [this] { setFullScreenMode(!m_fullScreen); });
    connect(m_view, &VideoView::frameDrawn, this, &MediaPlayer::frameDrawn);
    connect(m_view, &VideoView::resized, this, [this] {
        if (!m_idle)
            renderFrame();
    });
    m_bar->setVolume(int(std::lround(volumeValue())));
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::failNextCall(Operation op) { m_failing = int(op); }

void MediaPlayer::failIfInjected(Operation op)
{
    if (m_failing == int(op)) {
        m_failing = -1;
        raisePlayerError(QStringLiteral("Plejer je odbio naredbu"), MPV_ERROR_COMMAND);
    }
}

void MediaPlayer::setURL(const QString& path)
{
    failIfInjected(Operation::URL);
    m_url = path;
    if (!path.isEmpty() && path == m_prepared && !m_prepareFailed && !m_idle) {
        // Prepared: show what is already decoded and let it run.
        m_prepared.clear();
        m_hidden = false;
        setPaused(false);
        renderFrame();
        // On screen now, not after whatever else is queued.
        m_view->repaint();
        refreshBar();
        return;
    }
    cancelPrepared();
    if (path.isEmpty()) {
        stopPlayback();
        return;
    }
    const QFileInfo info(path);
    if (const QString problem = pathProblem(info); !problem.isEmpty()) {
        stopPlayback();
        throw Error(filmError(path, problem));
    }
    setPaused(false);
    loadFile(info.absoluteFilePath());
}

void MediaPlayer::prepare(const QString& path)
{
    if (path.isEmpty() || path == m_prepared || !m_idle || !pathProblem(QFileInfo(path)).isEmpty())
        return;
    m_prepared = path;
    m_prepareFailed = false;
    m_hidden = true;
    setPaused(true);
    loadFile(QFileInfo(path).absoluteFilePath());
}

void MediaPlayer::cancelPrepared()
{
    if (m_prepared.isEmpty())
        return;
    m_prepared.clear();
    if (m_hidden)
        stopPlayback();
    m_hidden = false;
    setPaused(false);
}

void MediaPlayer::loadFile(const QString& absolutePath)
{
    const QByteArray file = absolutePath.toUtf8();
    const char* load[] = {"loadfile", file.constData(), "replace", nullptr};
    if (int status = mpv_command(m_mpv->handle, load); status < 0)
        throw Error(filmError(absolutePath, reasonText(status)));
    m_idle = false;
    m_bar->setPlaying(isPlaying());
}

void MediaPlayer::setPaused(bool paused)
{
    int flag = paused ? 1 : 0;
    check(mpv_set_property(m_mpv->handle, "pause", MPV_FORMAT_FLAG, &flag), QStringLiteral("Plejer ne prihvata naredbu"));
    m_paused = paused;
    m_bar->setPlaying(isPlaying());
}

void MediaPlayer::refreshBar()
{
    m_bar->setPosition(m_position);
    m_bar->setDuration(m_duration);
    m_bar->setPlaying(isPlaying());
}

void MediaPlayer::close()
{
    failIfInjected(Operation::Close);
    if (m_fullScreen)
        setFullScreenMode(false);
    m_url.clear();
    stopPlayback();
}

void MediaPlayer::stopPlayback()
{
    const char* stop[] = {"stop", nullptr};
    check(mpv_command(m_mpv->handle, stop), QStringLiteral("Plejer ne može da zaustavi film"));
    // At once: the player reports it later, or not at all when a load and
    // this stop fall between two of its reports.
    becomeIdle();
}

void MediaPlayer::becomeIdle()
{
    const bool was = m_idle;
    m_idle = true;
    m_view->clear();
    m_position = m_duration = 0;
    refreshBar();
    if (!was) {
        // The program waits for hours between films: hand the film's
        // buffers back to the system rather than keep them.
        QTimer::singleShot(500, this, [] { malloc_trim(0); });
        emit stopped();
    }
}

void MediaPlayer::playPause()
{
    if (m_idle || m_hidden) {
        if (!m_url.isEmpty())
            setURL(m_url);
        return;
    }
    const char* cycle[] = {"cycle", "pause", nullptr};
    check(mpv_command(m_mpv->handle, cycle), QStringLiteral("Plejer ne može da pauzira"));
}

void MediaPlayer::toggleMute()
{
    int mute = m_muted ? 0 : 1;
    check(mpv_set_property(m_mpv->handle, "mute", MPV_FORMAT_FLAG, &mute), QStringLiteral("Plejer ne može da utiša zvuk"));
}

void MediaPlayer::seek(double seconds)
{
    if (m_idle || m_hidden)
        return;
    const QByteArray to = QByteArray::number(seconds, 'f', 3);
    const char* cmd[] = {"seek", to.constData(), "absolute", nullptr};
    check(mpv_command(m_mpv->handle, cmd), QStringLiteral("Plejer ne može da premota film"));
}

void MediaPlayer::setVolumeValue(double volume)
{
    check(mpv_set_property(m_mpv->handle, "volume", MPV_FORMAT_DOUBLE, &volume),
          QStringLiteral("Plejer ne može da podesi jačinu zvuka"));
}

double MediaPlayer::volumeValue() const
{
    double volume = 0;
    check(mpv_get_property(m_mpv->handle, "volume", MPV_FORMAT_DOUBLE, &volume),
          QStringLiteral("Plejer ne javlja jačinu zvuka"));
    return volume;
}

void PlayerSettings::setVolume(int volume)
{
    m_player.failIfInjected(MediaPlayer::Operation::Volume);
    m_player.setVolumeValue(volume);
    m_player.m_bar->setVolume(volume);
}

int PlayerSettings::volume() const { return int(std::lround(m_player.volumeValue())); }

bool MediaPlayer::isPlaying() const { return !m_idle && !m_paused && !m_hidden; }
double MediaPlayer::position() const { return m_position; }
double MediaPlayer::duration() const { return m_duration; }
int MediaPlayer::framesDrawn() const { return m_view->framesDrawn(); }

int MediaPlayer::droppedFrames() const
{
    qint64 output = 0, decoder = 0;
    mpv_get_property(m_mpv->handle, "frame-drop-count", MPV_FORMAT_INT64, &output);
    mpv_get_property(m_mpv->handle, "decoder-frame-drop-count", MPV_FORMAT_INT64, &decoder);
    return int(output + decoder);
}

void MediaPlayer::setFullScreenMode(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    if (on) {
        m_embeddedGeometry = geometry();
        const QRect screenArea = screen()->geometry();
        setWindowFlag(Qt::Window, true);
        // Covers the screen even where no window manager does it.
        setGeometry(screenArea);
        showFullScreen();
        activateWindow();
    } else {
        setWindowFlag(Qt::Window, false);
        setGeometry(m_embeddedGeometry);
        show();
    }
    setFocus();
    m_bar->setFullScreen(on);
}

void MediaPlayer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space: playPause(); break;
    case Qt::Key_F: setFullScreenMode(!m_fullScreen); break;
    case Qt::Key_M: toggleMute(); break;
    case Qt::Key_Escape:
        if (m_fullScreen) {
            setFullScreenMode(false);
            break;
        }
        [[fallthrough]];
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

bool MediaPlayer::event(QEvent* event)
{
    if (event->type() == MpvRender) {
        m_mpv->renderPending = false;
        if (mpv_render_context_update(m_mpv->render) & MPV_RENDER_UPDATE_FRAME)
            renderFrame();
        return true;
    }
    if (event->type() == MpvWakeup) {
        m_mpv->wakeupPending = false;
        handleMpvEvents();
        return true;
    }
    return QWidget::event(event);
}

void MediaPlayer::renderFrame()
{
    if (m_hidden || m_idle)
        return;
    QImage& frame = m_view->frameBuffer();
    int size[2] = {frame.width(), frame.height()};
    size_t stride = size_t(frame.bytesPerLine());
    char format[] = "bgr0";
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_mpv->render, params) >= 0) {
        m_view->present();
        mpv_render_context_report_swap(m_mpv->render);
    }
}

void MediaPlayer::handleMpvEvents()
{
    for (;;) {
        mpv_event* ev = mpv_wait_event(m_mpv->handle, 0);
        switch (ev->event_id) {
        case MPV_EVENT_NONE:
            return;
        case MPV_EVENT_PROPERTY_CHANGE: {
            auto* prop = static_cast<mpv_event_property*>(ev->data);
            const QLatin1String name(prop->name);
            const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
            const double number = has && prop->format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(prop->data) : 0;
            const bool flag = has && prop->format == MPV_FORMAT_FLAG && *static_cast<int*>(prop->data);
            if (name == QLatin1String("time-pos")) {
                m_position = number;
                if (!m_hidden)
                    m_bar->setPosition(number);
            } else if (name == QLatin1String("duration")) {
                m_duration = number;
                if (!m_hidden)
                    m_bar->setDuration(number);
            } else if (name == QLatin1String("pause")) {
                m_paused = flag;
            } else if (name == QLatin1String("idle-active")) {
                if (flag)
                    becomeIdle();
                else
                    m_idle = false;
            } else if (name == QLatin1String("volume")) {
                m_bar->setVolume(int(std::lround(number)));
            } else if (name == QLatin1String("mute")) {
                m_muted = flag;
                m_bar->setMuted(flag);
            }
            m_bar->setPlaying(isPlaying());
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            emit fileLoaded();
            break;
        case MPV_EVENT_END_FILE: {
            auto* end = static_cast<mpv_event_end_file*>(ev->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR && m_hidden) {
                // Said when the film is due, not before.
                m_prepareFailed = true;
            } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
                // Leave the rest of the queue for the next round, then report.
                QCoreApplication::postEvent(this, new QEvent(MpvWakeup));
                m_mpv->wakeupPending = true;
                throw Error(filmError(m_url, reasonText(end->error)));
            }
            break;
        }
        default:
            break;
        }
    }
}
