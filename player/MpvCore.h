#pragma once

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

    // Opens the file; a refusal raises Error naming it.
    void loadFile(const QString& absolutePath);
    void stop();
    void setPaused(bool paused);
    void cyclePause();
    void setMuted(bool muted);
    void seek(double seconds);
    void setVolume(double volume);
    double volume() const;
    int droppedFrames() const;

    // Renders the current video frame into image (32-bit, any stride).
    // Returns false when there was nothing to render.
    bool render(QImage& image);

    // A player error as the user reads it.
    static QString reasonText(int status);
    // Raised for a command the player refused.
    [[noreturn]] static void raise(const QString& what, int status);
    static int commandRefused();

signals:
    // A new frame is due: render it.
    void frameReady();
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void pauseChanged(bool paused);
    void idleChanged(bool idle);
    void volumeChanged(double volume);
    void muteChanged(bool muted);
    void fileLoaded();
    // The film could not be played, with the player's reason.
    void playbackFailed(const QString& reason);

protected:
    bool event(QEvent* event) override;

private:
    void setOption(const char* name, const char* value);
    void handleEvents();

    mpv_handle* m_handle = nullptr;
    mpv_render_context* m_render = nullptr;
    std::atomic<bool> m_wakeupPending{false};
    std::atomic<bool> m_renderPending{false};
};
