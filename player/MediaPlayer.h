#pragma once

#include "Floor.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class AutoHide;
class ClockHold;
class ControlBar;
class FilmLoads;
class FirstPicture;
class QLabel;
class MediaPlayer;
class MpvCore;
class TrackMenu;
class QTimer;
class VideoView;

// The player's settings object, reached through MediaPlayer::settings().
class PlayerSettings {
public:
    void setVolume(int volume);
    int volume() const;

private:
    friend class MediaPlayer;
    explicit PlayerSettings(MediaPlayer& player) : m_player(player) {}
    MediaPlayer& m_player;
};

// The embedded film player: a video surface with a control bar below it,
// fullscreen and keys, on a player core that does the playing. Every
// operation runs on the GUI thread; a failure raises Error with the
// player's own reason.
class MediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit MediaPlayer(QWidget* parent = nullptr);
    ~MediaPlayer() override;

    // The player starts without its library, so that the window need not
    // wait for it: once the library is loaded, join() starts the player
    // proper. Any call that needs it before then joins first, waiting for
    // the library. Raises Error when the player cannot start, and the same
    // again at every later call.
    void join();

    // Opens the local file at path and starts playing it at once, from
    // startSecs into it. Empty text only stops what plays. A file that
    // cannot be played raises Error naming it, at once or when the player
    // finds out.
    void setURL(const QString& path, double startSecs = 0);
    QString URL() const { return m_url; }

    // Opens path paused and out of sight, so that a later setURL(path)
    // shows its first frame at once, rendered at the size it will be seen
    // at: fullScreen, that of the screen the player's window is on, for a
    // setURL after setFullScreenMode(true, true). Only when nothing is
    // loaded (for the film prepared, fullScreen may change); any failure is
    // kept back for setURL to report.
    void prepare(const QString& path, bool fullScreen = false);
    void cancelPrepared();
    QString preparedURL() const;
    // path is prepared, or being opened to be (its storage slow to answer).
    bool isPreparing(const QString& path) const;

    // The film on screen plays by the clock from now on: its place is the
    // clock's time since zeroMsecs (milliseconds since 1970 UTC), so that
    // screens started for the same minute show the same frame. Until the
    // user pauses, seeks or stops it, or another film comes.
    void holdToClock(qint64 zeroMsecs);
    bool isHeldToClock() const;

    PlayerSettings& settings() { return m_settings; }

    // Stops playback and releases the media. (Hides QWidget::close: the
    // widget itself stays.)
    void close();

    bool isPlaying() const;
    // A film is on screen, playing or paused (not one prepared out of sight).
    bool isShowingFilm() const;
    // A film given to setURL is on screen; filmOnScreenChanged says when
    // that changes.
    bool isFilmOnScreen() const;
    // A widget of the caller's shown over the picture, at its size, for
    // while no film is on screen; the caller shows and hides it.
    void setIdleOverlay(QWidget* overlay);
    double position() const;
    double duration() const;
    int framesDrawn() const;
    int droppedFrames() const;
    bool isFullScreenMode() const { return m_fullScreen; }
    // Fullscreen on the screen the player's window is on. barHidden: the
    // bar and the pointer hidden from the start, until the mouse moves.
    // A film that ends or stops in fullscreen leaves it.
    void setFullScreenMode(bool on, bool barHidden = false);
    // As the player last reported it; mutedChanged says when it changes.
    bool isMuted() const { return m_muted; }

signals:
    void fileLoaded();
    // The film's length became known, also for one prepared out of sight.
    void durationChanged(double seconds);
    void frameDrawn();
    void stopped();
    // A film starts or stops moving on screen: played, paused, stopped,
    // ended or closed.
    void playingChanged(bool playing);
    void filmOnScreenChanged(bool onScreen);
    void mutedChanged(bool muted);
    // Play was pressed with no film on screen: the window says which.
    void playAsked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PlayerSettings;

    // The player proper, joined first if need be.
    MpvCore& core();
    void renderFrame();
    // Where fullscreen puts the player: the monitor its window is on.
    QRect fullScreenArea() const;
    QSize preparedPixels() const;
    bool paintComing() const;
    void awaitSight();
    void fileEnded(qint64 load, const QString& failure, bool cut);
    void idleChanged(bool idle);
    void playPause();
    void stopPlayback();
    void becomeIdle();
    void toggleMute();
    void seek(double seconds);
    // The keys of the whole window the player is in: whether event is one,
    // done when act says so.
    bool windowKey(QKeyEvent* event, const QWidget* receiver, bool act);
    void stepVolume(int step);
    void setPaused(bool paused);
    void loadFile(const QString& path, double startSecs = 0);
    // The film's files are opened off this thread, for one of these; the
    // answer is taken at once when it comes soon, else when it comes, up
    // to the storage's limit.
    struct Opening;
    enum class OpenFor { Prepare, HandOver, Play };
    void open(const QString& path, OpenFor purpose, double startSecs = 0);
    void opened(std::unique_ptr<Opening> opening);
    void openTimedOut();
    void handOver();
    void refreshBar();
    void connectTracks();
    // Shows whether a film plays, in the bar and to whoever listens.
    void showPlaying();
    // Says over the picture that the film's sound is heard nowhere.
    void showSoundNote();

    // Both made by join().
    MpvCore* m_core = nullptr;
    ClockHold* m_hold = nullptr;
    std::exception_ptr m_unavailable;
    QTimer* m_trim;
    // A first frame waits to be seen before its film goes on: for a window
    // that never shows, it goes on after this all the same.
    QTimer* m_seenGuard;
    PlayerSettings m_settings{*this};
    VideoView* m_view;
    ControlBar* m_bar;
    TrackMenu* m_tracks;
    QString m_url;
    std::unique_ptr<FilmLoads> m_loads;
    std::unique_ptr<Opening> m_opening;
    QTimer* m_openLimit;
    QLabel* m_soundNote;
    QTimer* m_soundNoteShown;
    bool m_soundSaid = false;
    // The clock the film being opened for setURL is held to once it plays.
    std::optional<qint64> m_clockZero;
    QRect m_embeddedGeometry;
    bool m_fullScreen = false;
    // Shown fullscreen, and its window not yet put on screen by the X
    // server: its first paint is on the way.
    bool m_awaitingExpose = false;
    bool m_prepareFullScreen = false;
    // The prepared fullscreen frame, with the X server for the window's map.
    std::unique_ptr<FirstPicture> m_firstPicture;
    AutoHide* m_autoHide = nullptr;
    bool m_paused = false;
    bool m_idle = true;
    // Stopped by the program, and no film loaded since.
    bool m_stopped = false;
    bool m_shownPlaying = false;
    bool m_shownOnScreen = false;
    bool m_muted = false;
    double m_position = 0;
    double m_duration = 0;
};
