#pragma once

#include "Inside.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QMenu;
class QSlider;
class QToolButton;

// The player's transport and volume controls. It only shows state and
// reports what the user asks for; the player does the work.
class ControlBar : public QWidget {
    Q_OBJECT
public:
    explicit ControlBar(QWidget* parent = nullptr);
    // A film's time as the bar shows it: M:SS, or H:MM:SS from an hour on.
    static QString clockText(double seconds);

    void setPlaying(bool playing);
    void setPosition(double seconds);
    void setDuration(double seconds);
    void setVolume(int volume);
    int volume() const;
    void setMuted(bool muted);
    void setFullScreen(bool on);
    // The menu of the film's audio tracks and subtitles, and whether it has any.
    void setTracksMenu(QMenu* menu);
    void setTracksAvailable(bool available);

signals:
    void playPauseClicked();
    void stopClicked();
    void seekRequested(double seconds);
    void muteClicked();
    void volumeRequested(int volume);
    void fullScreenClicked();

private:
    void showTime();
    void dragged();
    void dragSeekDue();

    QToolButton* m_play;
    QToolButton* m_stop;
    QSlider* m_seek;
    QLabel* m_time;
    QToolButton* m_mute;
    QSlider* m_volume;
    QToolButton* m_fullScreen;
    QToolButton* m_tracks;
    double m_position = 0;
    double m_duration = 0;
    bool m_playing = false;
    // Spaces out the seeks asked for while the handle is dragged.
    QTimer m_dragSeek;
    bool m_dragSeekPending = false;
};
