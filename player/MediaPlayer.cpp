#include "MediaPlayer.h"

#include "AutoHide.h"
#include "ClockHold.h"
#include "ControlBar.h"
#include "MpvCore.h"
#include "TrackMenu.h"
#include "VideoView.h"
#include "FilmFiles.h"
#include "FilmLoads.h"
#include "FirstPicture.h"
#include "support/Error.h"
#include "support/Guard.h"
#include "support/Monitors.h"
#include "support/Storage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <malloc.h>

#include <algorithm>
#include <cmath>


namespace {

QString filmError(const QString& path, const QString& reason)
{
    return QStringLiteral("Film \"%1\" ne može da se pusti: %2").arg(path, reason);
}

// How long the player waits on the spot for the film's storage, so that a
// film on a disk that answers at once starts within the same call; a slower
// one starts when it answers.
constexpr int answerAtOnceMsecs = 200;

} // namespace

struct MediaPlayer::Opening {
    QString path;
    OpenFor purpose = OpenFor::Play;
    double startSecs = 0;
    QElapsedTimer since;
    // Since setURL asked for it: a film started further in is opened where
    // it has got to by the time its storage answers.
    QElapsedTimer asked;
    std::unique_ptr<Storage::Call<FilmFiles>> call;
    // Come while waited for on the spot.
    std::optional<FilmFiles> answer;
    bool waiting = false;
};

MediaPlayer::MediaPlayer(QWidget* parent)
    : QWidget(parent), m_loads(std::make_unique<FilmLoads>())
{
    setAccessibleName(QStringLiteral("Plejer"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);

    m_view = new VideoView(this);
    m_view->setAccessibleName(QStringLiteral("Slika filma"));
    m_bar = new ControlBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_bar);

    connectGuarded(m_bar, &ControlBar::playPauseClicked, this, &MediaPlayer::playPause);
    connectGuarded(m_bar, &ControlBar::stopClicked, this, &MediaPlayer::stopPlayback);
    connectGuarded(m_bar, &ControlBar::muteClicked, this, &MediaPlayer::toggleMute);
    connectGuarded(m_bar, &ControlBar::seekRequested, this, &MediaPlayer::seek);
    connectGuarded(m_bar, &ControlBar::volumeRequested, this, [](MediaPlayer* p, int volume) { p->core().setVolume(volume); });
    connectGuarded(m_bar, &ControlBar::fullScreenClicked, this, [](MediaPlayer* p) { p->setFullScreenMode(!p->m_fullScreen); });
    connectGuarded(m_view, &VideoView::doubleClicked, this, [](MediaPlayer* p) { p->setFullScreenMode(!p->m_fullScreen); });
    connect(m_view, &VideoView::frameDrawn, this, &MediaPlayer::frameDrawn);
    // A film held at its first frame goes on once that is on screen.
    m_seenGuard = new QTimer(this);
    m_seenGuard->setSingleShot(true);
    m_seenGuard->setInterval(1000);
    connect(m_view, &VideoView::frameDrawn, m_seenGuard, &QTimer::stop);
    connectGuarded(m_view, &VideoView::surfaceChanged, this, [](MediaPlayer* p) {
        // A prepared frame is kept at the size it will be seen at.
        if (!p->m_idle && !(p->m_loads->hidden() && p->m_view->heldSize() == p->preparedPixels()))
            p->renderFrame();
    });
    m_soundNote = new QLabel(QStringLiteral("Zvuk se ne čuje: nema zvučnog izlaza."), m_view);
    m_soundNote->setObjectName(QStringLiteral("soundNote"));
    m_soundNote->setWordWrap(true);
    m_soundNote->setAlignment(Qt::AlignCenter);
    m_soundNote->setMargin(6);
    m_soundNote->setAutoFillBackground(true);
    QPalette note = m_soundNote->palette();
    note.setColor(QPalette::Window, QColor(0, 0, 0, 200));
    note.setColor(QPalette::WindowText, Qt::white);
    m_soundNote->setPalette(note);
    m_soundNote->hide();
    connect(m_view, &VideoView::surfaceChanged, m_soundNote, [this] {
        m_soundNote->setGeometry(0, 0, m_view->width(), m_soundNote->heightForWidth(m_view->width()));
    });
    m_soundNoteShown = new QTimer(this);
    m_soundNoteShown->setSingleShot(true);
    m_soundNoteShown->setInterval(5000);
    connect(m_soundNoteShown, &QTimer::timeout, m_soundNote, &QWidget::hide);
    // The player's own until it joins.
    m_bar->setVolume(100);
    connectTracks();
    m_openLimit = new QTimer(this);
    m_openLimit->setSingleShot(true);
    connectGuarded(m_openLimit, &QTimer::timeout, this, &MediaPlayer::openTimedOut);
    // The player's keys work wherever the focus is in its window.
    qApp->installEventFilter(this);

    // The program waits for hours between films: hand the film's buffers
    // back to the system rather than keep them. Not at once: a film played
    // again soon, or chosen in the last second, would pay for every page
    // again, and never while one is open.
    m_trim = new QTimer(this);
    m_trim->setSingleShot(true);
    m_trim->setInterval(30000);
    connect(m_trim, &QTimer::timeout, this, [this] {
        if (m_idle)
            malloc_trim(0);
    });
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::join()
{
    if (m_core)
        return;
    if (m_unavailable)
        std::rethrow_exception(m_unavailable);
    try {
        m_core = new MpvCore(this);
    } catch (...) {
        m_unavailable = std::current_exception();
        throw;
    }
    m_hold = new ClockHold(m_core, this);
    connectGuarded(m_core, &MpvCore::frameReady, this, &MediaPlayer::renderFrame);
    connectGuarded(m_core, &MpvCore::fileEnded, this, &MediaPlayer::fileEnded);
    connectGuarded(m_core, &MpvCore::idleChanged, this, &MediaPlayer::idleChanged);
    connectGuarded(m_core, &MpvCore::failed, this, [](MediaPlayer*, const QString& message) { throw Error(message); });
    connect(m_core, &MpvCore::fileLoaded, this, &MediaPlayer::fileLoaded);
    connect(m_core, &MpvCore::soundOutputChanged, this, &MediaPlayer::showPlaying);
    connect(m_core, &MpvCore::positionChanged, this, [this](double seconds) {
        m_position = seconds;
        if (!m_loads->hidden()) {
            m_bar->setPosition(seconds);
            m_hold->onPosition(seconds, m_duration);
        }
    });
    connect(m_core, &MpvCore::durationChanged, this, [this](double seconds) {
        m_duration = seconds;
        if (!m_loads->hidden())
            m_bar->setDuration(seconds);
        emit durationChanged(seconds);
    });
    connect(m_core, &MpvCore::pauseChanged, this, [this](bool paused) {
        m_paused = paused;
        showPlaying();
    });
    connect(m_core, &MpvCore::volumeChanged, this, [this](double volume) { m_bar->setVolume(int(std::lround(volume))); });
    connect(m_core, &MpvCore::muteChanged, this, [this](bool muted) {
        m_bar->setMuted(muted);
        if (muted == m_muted)
            return;
        m_muted = muted;
        emit mutedChanged(muted);
    });
    connect(m_view, &VideoView::frameDrawn, m_core, &MpvCore::release);
    connect(m_seenGuard, &QTimer::timeout, m_core, &MpvCore::release);
    connect(m_view, &VideoView::newFrameShown, m_core, &MpvCore::reportSwap);
    m_view->setRenderer([core = m_core](QImage& target, bool opaque) {
        switch (core->render(target, opaque)) {
        case MpvCore::Rendered::NewFrame: return VideoView::Frame::New;
        case MpvCore::Rendered::SameFrame: return VideoView::Frame::Same;
        default: return VideoView::Frame::None;
        }
    });
    connect(m_core, &MpvCore::tracksChanged, this, [this] {
        m_tracks->setTracks(m_core->tracks());
        m_tracks->setLeftOut(m_core->leftOutSubtitles());
        m_bar->setTracksAvailable(m_tracks->hasTracks());
    });
    connectGuarded(m_tracks, &TrackMenu::trackChosen, m_core, [](MpvCore* core, MpvCore::Track::Type type, qint64 id) {
        core->selectTrack(type, id);
    });
    // A volume chosen before the player joined.
    if (m_bar->volume() != int(std::lround(m_core->volume())))
        m_core->setVolume(m_bar->volume());
}

MpvCore& MediaPlayer::core()
{
    join();
    return *m_core;
}

void MediaPlayer::connectTracks()
{
    // The film's tracks, from the bar's button or a right click on the
    // picture while it is on screen.
    m_tracks = new TrackMenu(this);
    m_bar->setTracksMenu(m_tracks);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (isShowingFilm() && m_tracks->hasTracks())
            m_tracks->popup(m_view->mapToGlobal(at));
    });
}

void MediaPlayer::setIdleOverlay(QWidget* overlay)
{
    // Over the picture, at its size, whatever the surface does.
    overlay->setParent(m_view);
    overlay->setGeometry(m_view->rect());
    connect(m_view, &VideoView::surfaceChanged, overlay, [view = m_view, overlay] { overlay->setGeometry(view->rect()); });
}

QString MediaPlayer::preparedURL() const { return m_loads->prepared(); }

bool MediaPlayer::isPreparing(const QString& path) const
{
    return !path.isEmpty()
           && (m_loads->prepared() == path || (m_opening && m_opening->purpose == OpenFor::Prepare && m_opening->path == path));
}

bool MediaPlayer::isShowingFilm() const { return !m_idle && !m_loads->hidden(); }

void MediaPlayer::setURL(const QString& path, double startSecs)
{
    join();
    m_hold->stop();
    m_url = path;
    m_clockZero.reset();
    // The prepared film, unless its file was emptied, removed or replaced
    // since: that one goes the usual way and meets its checks. One started
    // further in is opened there.
    if (!m_idle && startSecs <= 0 && !path.isEmpty() && path == m_loads->prepared()) {
        open(path, OpenFor::HandOver);
        return;
    }
    // A film still being opened ahead of its minute is not asked for again.
    std::unique_ptr<Opening> under = m_opening && m_opening->path == path && m_opening->purpose == OpenFor::Prepare
                                         ? std::move(m_opening)
                                         : nullptr;
    cancelPrepared();
    if (path.isEmpty()) {
        stopPlayback();
        return;
    }
    if (!under) {
        open(path, OpenFor::Play, startSecs);
        return;
    }
    m_opening = std::move(under);
    m_opening->purpose = OpenFor::Play;
    m_opening->startSecs = startSecs;
    m_opening->asked.start();
    if (m_opening->since.elapsed() >= Storage::limitMsecs)
        openTimedOut();
    else
        m_openLimit->start(int(Storage::limitMsecs - m_opening->since.elapsed()));
}

void MediaPlayer::handOver()
{
    m_loads->handOver();
    // Its first frame waits rendered, at this size where it can: shown
    // on screen now rather than after whatever else is queued, the film
    // runs on from it once it is seen (a window just shown first waits
    // for the X server). Not yet rendered, the load itself holds it.
    if (m_core->hasOwnPicture())
        m_core->hold();
    setPaused(false);
    if (m_view->holdsFrame()) {
        m_view->present(false);
        m_view->repaint();
        awaitSight();
    } else {
        renderFrame();
        m_view->repaint();
    }
    refreshBar();
}

void MediaPlayer::prepare(const QString& path, bool fullScreen)
{
    if (!path.isEmpty() && path == m_loads->prepared()) {
        // Chosen in or out of fullscreen since: its frame again, at that size.
        if (fullScreen != m_prepareFullScreen) {
            m_prepareFullScreen = fullScreen;
            renderFrame();
        }
        return;
    }
    if (path.isEmpty() || !m_idle)
        return;
    m_prepareFullScreen = fullScreen;
    // Asked once: a storage that does not answer keeps one worker, not one
    // a second.
    if (m_opening && m_opening->path == path)
        return;
    open(path, OpenFor::Prepare);
}

void MediaPlayer::open(const QString& path, OpenFor purpose, double startSecs)
{
    join();
    m_opening.reset();
    auto opening = std::make_unique<Opening>();
    opening->path = path;
    opening->purpose = purpose;
    opening->startSecs = startSecs;
    opening->since.start();
    opening->asked.start();
    Opening* const self = opening.get();
    const bool read = purpose != OpenFor::HandOver;
    opening->call = std::make_unique<Storage::Call<FilmFiles>>(
        this,
        [path = QFileInfo(path).absoluteFilePath(), read](const auto& reading) { return openFilmFiles(path, read, reading); },
        [this, self](FilmFiles files) {
            if (!m_opening || m_opening.get() != self)
                return;
            if (self->waiting) {
                self->answer = std::move(files);
                return;
            }
            guarded([&] {
                m_opening->answer = std::move(files);
                opened(std::move(m_opening));
            });
        });
    m_opening = std::move(opening);
    // Ahead of the minute nobody waits: there is time to ask again.
    if (purpose != OpenFor::Prepare)
        m_openLimit->start(Storage::limitMsecs);
    self->waiting = true;
    self->call->wait(answerAtOnceMsecs);
    if (m_opening.get() != self)
        return;
    self->waiting = false;
    if (self->answer)
        opened(std::move(m_opening));
}

void MediaPlayer::opened(std::unique_ptr<Opening> opening)
{
    m_openLimit->stop();
    FilmFiles files = std::move(*opening->answer);
    const QString& path = opening->path;
    switch (opening->purpose) {
    case OpenFor::Prepare:
        // Only onto a player with nothing else; any failure is kept back
        // for setURL to report.
        if (!files.problem.isEmpty() || !m_idle || !m_loads->prepared().isEmpty())
            return;
        m_loads->prepare(path, files.check.identity);
        setPaused(true);
        m_core->useFiles(std::move(files));
        loadFile(path);
        return;
    case OpenFor::HandOver:
        if (!m_idle && m_loads->canHandOver(path, files.check.identity)) {
            handOver();
        } else {
            cancelPrepared();
            open(path, OpenFor::Play);
            return;
        }
        break;
    case OpenFor::Play:
        if (!files.problem.isEmpty()) {
            stopPlayback();
            throw Error(filmError(path, files.problem));
        }
        setPaused(false);
        m_core->useFiles(std::move(files));
        loadFile(path, opening->startSecs > 0 ? opening->startSecs + opening->asked.elapsed() / 1000.0 : 0);
        break;
    }
    if (const std::optional<qint64> zero = std::exchange(m_clockZero, std::nullopt))
        holdToClock(*zero);
}

void MediaPlayer::openTimedOut()
{
    if (!m_opening || m_opening->purpose == OpenFor::Prepare)
        return;
    // Its answer, should it come, is not played late behind the user's back.
    const std::unique_ptr<Opening> opening = std::move(m_opening);
    const QString reading = opening->call->reading();
    m_clockZero.reset();
    cancelPrepared();
    stopPlayback();
    throw Error(filmError(opening->path, reading.isEmpty() ? QStringLiteral("disk na kom je ne odgovara")
                                                           : QStringLiteral("disk na kom je ne odgovara (%1 se ne može pročitati)").arg(reading)));
}

void MediaPlayer::cancelPrepared()
{
    if (m_opening && m_opening->purpose == OpenFor::Prepare)
        m_opening.reset();
    if (m_loads->prepared().isEmpty())
        return;
    m_loads->forgetPrepared();
    if (m_loads->hidden()) {
        m_firstPicture.reset();
        stopPlayback();
    }
    m_loads->showLoaded();
    setPaused(false);
}

void MediaPlayer::loadFile(const QString& path, double startSecs)
{
    const qint64 load = m_core->loadFile(QFileInfo(path).absoluteFilePath(), startSecs);
    m_trim->stop();
    // Held by its load until its own first frame is seen.
    m_seenGuard->stop();
    // Black until the new film's own first frame, never the last one's.
    m_view->clear();
    m_loads->started(load, path);
    m_soundSaid = false;
    m_idle = false;
    m_stopped = false;
    showPlaying();
}

void MediaPlayer::setPaused(bool paused)
{
    m_core->setPaused(paused);
    m_paused = paused;
    showPlaying();
}

void MediaPlayer::refreshBar()
{
    m_bar->setPosition(m_position);
    m_bar->setDuration(m_duration);
    showPlaying();
}

void MediaPlayer::close()
{
    if (m_fullScreen)
        setFullScreenMode(false);
    m_url.clear();
    stopPlayback();
}

void MediaPlayer::stopPlayback()
{
    // Nothing has played before the player joined.
    if (!m_core)
        return;
    // Nor is a film still being opened started after this.
    m_opening.reset();
    m_openLimit->stop();
    m_clockZero.reset();
    m_hold->stop();
    m_core->stop();
    // At once: the player reports it later, or not at all when a load and
    // this stop fall between two of its reports.
    becomeIdle();
    m_stopped = true;
}

void MediaPlayer::idleChanged(bool idle)
{
    if (idle)
        becomeIdle();
    else if (!m_stopped)
        m_idle = false;
    // else: word of a load from before the stop, come after it. Only a new
    // load starts a film again.
    showPlaying();
}

void MediaPlayer::becomeIdle()
{
    m_hold->stop();
    const bool was = m_idle;
    // A film seen in fullscreen ended or stopped: back into the window,
    // where the area says what comes next. Not for one out of sight.
    const bool leaveFullScreen = !was && m_fullScreen && !m_loads->hidden();
    m_idle = true;
    m_seenGuard->stop();
    m_view->clear();
    m_position = m_duration = 0;
    refreshBar();
    if (leaveFullScreen)
        setFullScreenMode(false);
    if (!was) {
        m_trim->start();
        emit stopped();
    }
}

void MediaPlayer::fileEnded(qint64 load, const QString& failure, bool cut)
{
    // Its file shrank while it played (a copy not finished, a disk full)
    // and it ran out well before the length it gives: cut, not played
    // through.
    const double stoppedAt = m_position, length = m_duration;
    cut = cut && failure.isEmpty() && m_loads->isCurrent(load) && length > 0 && length - stoppedAt > std::max(3.0, length / 100);
    // Named after the film it belongs to, which need not be the one that
    // plays now.
    const QString failed = m_loads->failedOnScreen(load, cut ? QStringLiteral("prekinut") : failure);
    if (failed.isEmpty())
        return;
    // Nothing plays any more, whether or not the player says so itself.
    if (m_loads->isCurrent(load))
        becomeIdle();
    if (cut)
        throw Error(QStringLiteral("Film se prekinuo: \"%1\" je stao na %2, a dug je %3.")
                        .arg(failed, ControlBar::clockText(stoppedAt), ControlBar::clockText(length)));
    throw Error(filmError(failed, failure));
}

void MediaPlayer::playPause()
{
    if (m_idle || m_loads->hidden()) {
        emit playAsked();
        return;
    }
    m_hold->stop();
    setPaused(!m_paused);
}

void MediaPlayer::toggleMute() { core().setMuted(!m_muted); }

void MediaPlayer::seek(double seconds)
{
    if (m_idle || m_loads->hidden())
        return;
    m_hold->stop();
    m_core->seek(seconds);
}

void PlayerSettings::setVolume(int volume)
{
    // Before the player joins, it takes the bar's volume then.
    if (m_player.m_core)
        m_player.m_core->setVolume(volume);
    m_player.m_bar->setVolume(volume);
}

int PlayerSettings::volume() const
{
    return m_player.m_core ? int(std::lround(m_player.m_core->volume())) : m_player.m_bar->volume();
}

void MediaPlayer::holdToClock(qint64 zeroMsecs)
{
    // Off for measuring what the hold costs and what it mends.
    const bool off = qEnvironmentVariable("PUSTIFILM_CLOCK_HOLD") == QLatin1String("off");
    // A film still being opened for the minute is held once it plays.
    if (m_opening && m_opening->purpose != OpenFor::Prepare) {
        m_clockZero = zeroMsecs;
        return;
    }
    if (!off && isFilmOnScreen())
        m_hold->start(zeroMsecs);
}

bool MediaPlayer::isHeldToClock() const { return m_hold && m_hold->isActive(); }

bool MediaPlayer::isPlaying() const { return !m_idle && !m_paused && !m_loads->hidden(); }

bool MediaPlayer::isFilmOnScreen() const { return isShowingFilm() && !m_url.isEmpty(); }

void MediaPlayer::showSoundNote()
{
    // Once a film, over its picture for a few seconds: where everyone
    // watching looks, in the window or fullscreen.
    if (!isShowingFilm()) {
        m_soundNote->hide();
        return;
    }
    if (!m_core->hasNoSoundOutput() || std::exchange(m_soundSaid, true))
        return;
    m_soundNote->setGeometry(0, 0, m_view->width(), m_soundNote->heightForWidth(m_view->width()));
    m_soundNote->show();
    m_soundNote->raise();
    m_soundNoteShown->start();
}

void MediaPlayer::showPlaying()
{
    const bool playing = isPlaying();
    m_bar->setPlaying(playing);
    showSoundNote();
    if (playing != m_shownPlaying) {
        m_shownPlaying = playing;
        emit playingChanged(playing);
    }
    if (const bool onScreen = isFilmOnScreen(); onScreen != m_shownOnScreen) {
        m_shownOnScreen = onScreen;
        emit filmOnScreenChanged(onScreen);
    }
}
double MediaPlayer::position() const { return m_position; }
double MediaPlayer::duration() const { return m_duration; }
int MediaPlayer::framesDrawn() const { return m_view->framesDrawn(); }
int MediaPlayer::droppedFrames() const { return (m_core ? m_core->droppedFrames() : 0) + m_view->framesDropped(); }

void MediaPlayer::renderFrame()
{
    // A stopped film's last frames are still taken, or its player would
    // wait for them before it stops.
    if (m_idle) {
        m_core->discard();
        return;
    }
    if (!m_loads->hidden()) {
        if (!m_core->skipOtherFilm()) {
            m_view->renderOnScreen();
            awaitSight();
        }
        return;
    }
    // Out of sight: ready at the size it will be seen at for the hand-over,
    // and the player need not wait for it to be seen.
    const QScreen* screen = this->screen();
    const qreal ratio = m_prepareFullScreen && screen ? screen->devicePixelRatio() : m_view->devicePixelRatioF();
    QImage& frame = m_view->frameBuffer(preparedPixels(), ratio);
    const MpvCore::Rendered rendered = m_core->render(frame, m_view->surfaceHasAlpha());
    if (rendered == MpvCore::Rendered::Nothing || rendered == MpvCore::Rendered::OtherFilm)
        return;
    m_view->keep();
    if (!m_prepareFullScreen)
        m_firstPicture.reset();
    else if (rendered == MpvCore::Rendered::NewFrame || !m_firstPicture || !m_firstPicture->holds(frame.size()))
        m_firstPicture = std::make_unique<FirstPicture>(frame);
    if (rendered == MpvCore::Rendered::NewFrame)
        m_core->reportSwap();
    m_core->release();
}

QRect MediaPlayer::fullScreenArea() const
{
    // The monitor most of the player's window is on.
    return monitorAt(window()->geometry().center(), screen());
}

QSize MediaPlayer::preparedPixels() const
{
    // In fullscreen the view is the whole screen, the bar hidden.
    if (const QScreen* screen = this->screen(); m_prepareFullScreen && screen)
        return (QSizeF(fullScreenArea().size()) * screen->devicePixelRatio()).toSize();
    return (QSizeF(m_view->size()) * m_view->devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
}

bool MediaPlayer::paintComing() const
{
    const QWindow* surface = m_view->window()->windowHandle();
    return m_view->isVisible() && surface && (surface->isExposed() || m_awaitingExpose);
}

void MediaPlayer::awaitSight()
{
    // A held film's first frame is due on screen: it goes on once that is
    // painted, or at once where no paint is coming (out of sight).
    if (!m_core->isHeld())
        return;
    if (paintComing())
        m_seenGuard->start();
    else
        m_core->release();
}
