#pragma once

#include "Inside.h"
#include "FilmFiles.h"
#include "SubtitleFiles.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>

class QImage;
struct mpv_handle;
struct mpv_render_context;

// Owns the libmpv player: its options, its callbacks and their hand-off to
// the GUI thread, its events and the order of its teardown. The only class
// that knows libmpv. Every call runs on the GUI thread, which is also the
// one that renders: so no call waits for the player, whose core may itself
// be waiting for a frame to be rendered. Commands are queued and answered
// later; the state is what the player last reported, or what was last asked
// of it. A command refused at once raises Error with the player's own
// reason; one refused later is reported through failed().
class MpvCore : public QObject {
    Q_OBJECT
public:
    explicit MpvCore(QObject* parent = nullptr);
    ~MpvCore() override;

    // The files of the film at their path, opened off this thread, for the
    // next loadFile() of that path.
    void useFiles(FilmFiles files);
    // Hands the film the last useFiles() gave for it to the player; one
    // with none, or a refusal, raises Error naming it, or ends the load
    // through fileEnded() when the player finds out. Returns the id of this
    // load, which fileEnded() names.
    qint64 loadFile(const QString& absolutePath, double startSecs = 0);
    // The subtitles beside the latest film left out, each with why.
    QStringList leftOutSubtitles() const { return m_leftOut; }
    void stop();
    // Paused or not as asked, unless held.
    void setPaused(bool paused);
    // The film waits, paused, at the picture it has until release(); each
    // load is held so until its first frame is shown. What setPaused()
    // asks meanwhile holds from then on.
    void hold();
    // Its picture is seen, or will not be: it goes on as asked.
    void release() noexcept;
    bool isHeld() const { return m_holding; }
    // Held as hold() does, for the clock: a frame seen does not let it go
    // on, only releaseForClock() does.
    void holdForClock();
    void releaseForClock() noexcept;
    // Plays faster or slower by factor, the sound at its pitch; each film
    // starts at 1.
    void setSpeed(double factor);
    // The latest film has rendered a frame of its own.
    bool hasOwnPicture() const { return m_ownPicture; }
    void setMuted(bool muted);
    // quietly: a refusal is no news for the user (a seek nobody asked for).
    void seek(double seconds, bool quietly = false);
    void setVolume(double volume);
    double volume() const { return m_volume; }
    int droppedFrames() const { return int(m_droppedOutput + m_droppedDecoder); }
    // The film's sound plays to no output that is heard.
    bool hasNoSoundOutput() const { return m_noSoundOutput; }

    // An audio track or a subtitle of the film, as the player lists it.
    struct Track {
        enum Type { Audio, Subtitle } type = Audio;
        qint64 id = 0;
        QString language;
        QString title;
        bool selected = false;
        bool external = false;
    };
    QList<Track> tracks() const { return m_tracks; }
    // Plays the film's audio track or subtitle id; subtitle 0 is none. For
    // this film only: the next one starts with its own defaults.
    void selectTrack(Track::Type type, qint64 id);
    // The subtitle text on screen now, as the player last reported it.
    QString subtitleText() const { return m_subtitleText; }
    // The film's picture is HDR and reaches the renderer tone-mapped.
    bool toneMapped() const { return m_colour == Colour::Mapped; }

    enum class Rendered { Nothing, SameFrame, NewFrame, OtherFilm };
    // Renders the current video frame into image (32-bit, any stride),
    // with the fourth byte of every pixel set when opaque. Says whether it
    // was the player's next frame, or a picture that is not yet the latest
    // load's (what an earlier film left behind), not to be shown.
    Rendered render(QImage& image, bool opaque);
    // Takes a due frame that is not the latest load's own, and says so.
    bool skipOtherFilm();
    // Takes the due frame without showing it.
    void discard();
    // The last new frame rendered is on screen now: the player times the
    // next one by it.
    void reportSwap() noexcept;

    // A player error as the user reads it.
    static QString reasonText(int status);
    // Raised for a command the player refused.
    [[noreturn]] static void raise(const QString& what, int status);
    static int commandRefused();

signals:
    // A new frame is due: render it.
    void frameReady();
    // Seconds are finite, 0 to INT_MAX, whatever the file claims.
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void pauseChanged(bool paused);
    void idleChanged(bool idle);
    void volumeChanged(double volume);
    void muteChanged(bool muted);
    void fileLoaded();
    void tracksChanged();
    void soundOutputChanged();
    // The load is over; failure is the player's reason when it could not
    // be played, else empty. cut: it ran out because its file is shorter
    // now than when it was opened.
    void fileEnded(qint64 load, const QString& failure, bool cut = false);
    // A command the player accepted at first and then refused: the text
    // for the error box.
    void failed(const QString& message);

protected:
    bool event(QEvent* event) override;

private:
    // What a queued command was, for its answer. Control is a stop: like a
    // load, it changes what plays.
    struct Pending {
        enum Kind { Load, Control, Command, Property, ToneMap } kind;
        // The load, for Load.
        qint64 load = 0;
        // The property set, for Property, and its format when the player's
        // value is to be read back once the set is answered.
        QByteArray property;
        int format = 0;
        // The start of the error text; empty when a refusal is not worth a box.
        QString what;
    };

    void setOption(const char* name, const char* value);
    void closeFile(qint64 load);
    void addSubtitles(qint64 load);
    void closeFilesBefore(qint64 load);
    bool nextIsNew();
    void discard(bool fresh);
    quint64 queue(Pending pending);
    void command(std::initializer_list<const char*> args, Pending pending);
    void setProperty(const char* name, int format, void* value, const QString& what);
    void handleEvents();
    bool answered(quint64 id, int status, const void* result);
    void propertyChanged(const void* property);
    void preloaded(quint64 hook);
    bool colourSettled(bool fresh);
    bool renderInto(QImage& image);
    void pictureChanged(const void* params);
    void fitScaler(int width, int height);
    void restarted();
    void colourKnown(const QString& gamma, bool known);
    bool askColour(const char* property);
    void askMapped();
    void setToneMap(QByteArray filters);
    void readTracks(const void* node);
    void postWakeup();

    mpv_handle* m_handle = nullptr;
    mpv_render_context* m_render = nullptr;
    std::atomic<bool> m_wakeupPending{false};
    std::atomic<bool> m_renderPending{false};
    // Commands queued and not yet answered, by reply id.
    QHash<quint64, Pending> m_pending;
    quint64 m_lastReply = 0;
    qint64 m_lastLoad = 0;
    // Loads and stops not yet answered: until then, whether the player is
    // idle is news from before them.
    int m_controlsPending = 0;
    // Property sets not yet answered, by property: until then, its reports
    // are from before the set.
    QHash<QByteArray, int> m_setsPending;
    // The player's own entries for our loads.
    QHash<qint64, qint64> m_loadOfEntry;
    qint64 m_startedLoad = 0;
    // The latest load has rendered a frame of its own.
    bool m_ownPicture = false;
    // The files handed to the player, by load, until it is done with them.
    QMultiHash<qint64, int> m_files;
    // The film's own descriptor among them, and its size as opened.
    struct Film {
        int fd = -1;
        qint64 bytes = -1;
    };
    QHash<qint64, Film> m_films;
    bool shrank(qint64 load) const;
    // The subtitle files beside each loaded film, with the descriptors of
    // their text (-1: a VobSub, by its name), added once it is open.
    struct Sidecar {
        SubtitleFiles::File file;
        int fd = -1;
    };
    QHash<qint64, QList<Sidecar>> m_subtitles;
    FilmFiles m_next;
    QStringList m_leftOut;
    // Whether the latest film's picture is HDR, asked once the film has
    // started: until then, and until its tone mapping is in place, none of
    // its frames is shown.
    enum class Colour { Unknown, Asked, Plain, Mapping, Mapped };
    Colour m_colour = Colour::Unknown;
    quint64 m_colourQuery = 0;
    bool m_toneMapSet = false;
    // Paused as asked, and held. Each film is held from its load: libmpv's
    // output takes a frame not rendered within 200 ms as shown, and the
    // next would come first; held, the film has its first frame only
    // until that is seen.
    bool m_paused = false;
    bool m_holding = false;
    bool m_clockHolding = false;
    QList<Track> m_tracks;
    QString m_subtitleText;
    bool m_noSoundOutput = false;
    // Films let go on from their hook, off this thread.
    QList<QFuture<void>> m_hooks;
    // How each film's picture is turned, by load, as its hook found it off
    // this thread: a later change of its filters keeps the turn.
    struct Turns {
        std::mutex lock;
        QHash<qint64, QByteArray> byLoad;
    };
    std::shared_ptr<Turns> m_turns = std::make_shared<Turns>();
    // The picture as the output takes it, in pixels and as shown (its
    // aspect), empty until known; and how it is converted: libswscale's
    // fast paths, or zimg enlarging it (or shrinking it to half at most),
    // or shrinking it further.
    struct Picture {
        int width = 0, height = 0, shownWidth = 0, shownHeight = 0;
    } m_picture;
    enum class Scaling { Fast, Enlarging, Shrinking };
    Scaling m_scaling = Scaling::Fast;
    double m_volume = 100;
    qint64 m_droppedOutput = 0;
    qint64 m_droppedDecoder = 0;
};
