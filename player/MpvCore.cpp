#include "MpvCore.h"
#include "MpvLoader.h"
#include "MpvShared.h"

#include "Orientation.h"
#include "SubtitleFiles.h"
#include "ToneMap.h"
#include "support/Error.h"
#include "support/FilmCheck.h"
#include "support/Storage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QVariant>
#include <QTimer>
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long the end of the program waits for the player to stop.
constexpr std::chrono::milliseconds teardownLimit{500};
// How long the end of a film waits to learn whether its file was cut.
constexpr int shrankAnswerMsecs = 100;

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

    // Exactly the file it is given, and the subtitles beside it with its
    // name, as every player takes them: no config files, scripts, on-screen
    // controller, URL hooks, other side files or playlists that point
    // elsewhere.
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
             // At the film's own size, its YUV to RGB through libswscale's
             // SIMD paths: half of zimg's CPU there, its colours within two
             // levels of ffmpeg's own conversion. Scaled, libswscale's fast
             // paths blur and ring (4K on 1080p: PSNR 31 dB against ffmpeg's
             // lanczos, zimg 38): the renderer turns to zimg there (MpvRender.cpp),
             // on this thread alone, which costs less than mpv's own x11
             // output with zimg's threads.
             {"sws-allow-zimg", "no"}, {"sws-fast", "yes"}, {"zimg-threads", "1"},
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
                                {"frame-drop-count", MPV_FORMAT_INT64}, {"decoder-frame-drop-count", MPV_FORMAT_INT64},
                                {"track-list", MPV_FORMAT_NODE}, {"sub-text", MPV_FORMAT_STRING},
                                {"video-out-params", MPV_FORMAT_NODE}, {"current-ao", MPV_FORMAT_STRING}})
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

void MpvCore::useFiles(FilmFiles files) { m_next = std::move(files); }

qint64 MpvCore::loadFile(const QString& absolutePath, double startSecs)
{
    const QString what = QStringLiteral("Film \"%1\" ne može da se pusti").arg(absolutePath);
    FilmFiles files = std::exchange(m_next, {});
    if (files.path != absolutePath || files.film.get() < 0)
        throw Error(QStringLiteral("%1: %2").arg(what, files.problem.isEmpty() ? QStringLiteral("fajl nije otvoren") : files.problem));
    // The player reads the file checked off this thread through this
    // descriptor, never the path again: a path turned since into a FIFO or
    // a device does not reach it.
    const int fd = files.film.get();
    const QByteArray file = "fd://" + QByteArray::number(fd);
    const qint64 load = m_lastLoad + 1;
    // The tracks the film itself marks, whatever was chosen for the last
    // one, and the code page of the subtitles beside it.
    QByteArray options = "aid=auto,sid=auto";
    if (!files.codepage.isEmpty())
        options += ",sub-codepage=" + files.codepage.toLatin1();
    if (startSecs > 0)
        options += ",start=" + QByteArray::number(startSecs, 'f', 3);
    // Paused before it starts, until its first frame is seen.
    m_clockHolding = false;
    hold();
    command({"loadfile", file.constData(), "replace", options.constData()}, {Pending::Load, load, {}, 0, what});
    m_films.insert(load, {files.film.get(), files.filmBytes});
    m_files.insert(load, files.film.release());
    // The player has only the descriptor: the subtitles beside the film are
    // handed to it once the film is open.
    QList<Sidecar> sidecars;
    for (FilmFiles::Subtitle& subtitle : files.subtitles) {
        const int text = subtitle.text.release();
        if (text >= 0)
            m_files.insert(load, text);
        sidecars.append({std::move(subtitle.file), text});
    }
    m_subtitles.insert(load, sidecars);
    m_leftOut = files.leftOut;
    m_lastLoad = load;
    m_ownPicture = false;
    // A load the player replaced before it started is never ended either.
    const auto trim = [](auto& byLoad) {
        while (byLoad.size() > 8)
            byLoad.erase(std::min_element(byLoad.keyBegin(), byLoad.keyEnd()).base());
    };
    trim(m_subtitles);
    trim(m_loadOfEntry);
    emit tracksChanged();
    return load;
}

void MpvCore::addSubtitles(qint64 load)
{
    bool first = true;
    const QList<Sidecar> subtitles = m_subtitles.take(load);
    for (const Sidecar& subtitle : subtitles) {
        // Text from memory, read off the GUI thread; a VobSub by its name,
        // which the file of its pictures shares.
        const QByteArray url = subtitle.fd >= 0 ? "fd://" + QByteArray::number(subtitle.fd) : QFile::encodeName(subtitle.file.path);
        const QByteArray title = QFileInfo(subtitle.file.path).fileName().toUtf8();
        const QByteArray language = subtitle.file.language.toUtf8();
        try {
            // The first shown, as a player shows the subtitles beside a film.
            command({"sub-add", url.constData(), first ? "select" : "auto", title.constData(), language.constData()},
                    {Pending::Command, 0, {}, 0, {}});
            first = false;
        } catch (...) {
            // One the player refuses is left out; the film plays on.
        }
    }
}

void MpvCore::closeFile(qint64 load)
{
    for (const int fd : m_files.values(load))
        ::close(fd);
    m_files.remove(load);
    m_films.remove(load);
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
    m_films.removeIf([load](const auto& film) { return film.key() < load; });
}

bool MpvCore::shrank(qint64 load) const
{
    // Asked off this thread, through a descriptor of its own, and waited
    // for a moment only: a storage that does not answer says nothing.
    const Film film = m_films.value(load);
    if (film.fd < 0 || film.bytes <= 0)
        return false;
    const int copy = ::fcntl(film.fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    const std::optional<qint64> bytes = Storage::answerWithin<qint64>(shrankAnswerMsecs, [copy] {
        struct stat st {};
        const qint64 size = ::fstat(copy, &st) == 0 ? qint64(st.st_size) : -1;
        ::close(copy);
        return size;
    });
    return bytes && *bytes >= 0 && *bytes < film.bytes;
}

void MpvCore::stop() { command({"stop"}, {Pending::Control, 0, {}, 0, QStringLiteral("Plejer ne može da zaustavi film")}); }

void MpvCore::setPaused(bool paused)
{
    m_paused = paused;
    // Held at a first frame: once it is rendered.
    if (m_holding)
        return;
    int flag = paused ? 1 : 0;
    setProperty("pause", MPV_FORMAT_FLAG, &flag, QStringLiteral("Plejer ne prihvata naredbu"));
}

void MpvCore::hold()
{
    if (m_holding)
        return;
    if (!m_paused) {
        int flag = 1;
        setProperty("pause", MPV_FORMAT_FLAG, &flag, QStringLiteral("Plejer ne prihvata naredbu"));
    }
    m_holding = true;
}

void MpvCore::holdForClock()
{
    hold();
    m_clockHolding = true;
}

void MpvCore::releaseForClock() noexcept
{
    m_clockHolding = false;
    release();
}

void MpvCore::setSpeed(double factor)
{
    // Nobody asked for it: a refusal is no news for the user.
    setProperty("speed", MPV_FORMAT_DOUBLE, &factor, QString());
}

void MpvCore::setMuted(bool muted)
{
    int flag = muted ? 1 : 0;
    setProperty("mute", MPV_FORMAT_FLAG, &flag, QStringLiteral("Plejer ne može da utiša zvuk"));
}

void MpvCore::seek(double seconds, bool quietly)
{
    const QByteArray to = QByteArray::number(seconds, 'f', 3);
    command({"seek", to.constData(), "absolute"},
            {Pending::Command, 0, {}, 0, quietly ? QString() : QStringLiteral("Plejer ne može da premota film")});
}

void MpvCore::selectTrack(Track::Type type, qint64 id)
{
    QByteArray value = type == Track::Subtitle && id <= 0 ? QByteArray("no") : QByteArray::number(id);
    char* text = value.data();
    // The player keeps a choice for the films after this one; each load
    // asks for its own defaults again.
    setProperty(type == Track::Audio ? "aid" : "sid", MPV_FORMAT_STRING, &text,
                type == Track::Audio ? QStringLiteral("Plejer ne može da promeni zvuk") : QStringLiteral("Plejer ne može da promeni titl"));
}

void MpvCore::setVolume(double volume)
{
    setProperty("volume", MPV_FORMAT_DOUBLE, &volume, QStringLiteral("Plejer ne može da podesi jačinu zvuka"));
    m_volume = volume;
}
