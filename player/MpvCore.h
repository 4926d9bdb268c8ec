#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>

class QImage;
struct mpv_handle;
struct mpv_render_context;

// Owns the libmpv player: its options, its callbacks and their hand-off to
// the GUI thread, its events and the order of its teardown. The only class
// that knows libmpv. Every call runs on the GUI thread; a failure raises
// Error with the player's own reason.
class MpvCore : public QObject {
    Q_OBJECT
public:
    explicit MpvCore(QObject* parent = nullptr);
    ~MpvCore() override;

    // Opens the file; a refusal raises Error naming it. Returns the id of
    // this load, which fileEnded() names.
    qint64 loadFile(const QString& absolutePath);
    void stop();
    void setPaused(bool paused);
    void cyclePause();
    void setMuted(bool muted);
    void seek(double seconds);
    void setVolume(double volume);
    double volume() const;
    int droppedFrames() const;

    enum class Rendered { Nothing, SameFrame, NewFrame };
    // Renders the current video frame into image (32-bit, any stride),
    // every pixel opaque. Says whether it was the player's next frame.
    Rendered render(QImage& image);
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
    // The load entry is over; failure is the player's reason when it could
    // not be played, else empty.
    void fileEnded(qint64 entry, const QString& failure);

protected:
    bool event(QEvent* event) override;

private:
    void setOption(const char* name, const char* value);
    void handleEvents();
    void preloaded(quint64 hook);
    void continueHook(quint64 hook, qint64 entry);

    mpv_handle* m_handle = nullptr;
    mpv_render_context* m_render = nullptr;
    std::atomic<bool> m_wakeupPending{false};
    std::atomic<bool> m_renderPending{false};
    // How each loaded film's picture is turned, read beside the player's
    // own opening of it.
    QHash<qint64, QFuture<QString>> m_orientations;
    qint64 m_startedEntry = 0;
};
