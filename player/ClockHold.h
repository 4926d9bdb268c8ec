#pragma once

#include "Inside.h"

#include <QObject>

#include <functional>

class MpvCore;
class QTimer;

// Holds a playing film to the clock, so that screens armed for the same
// minute show the same frame: its place is the clock's time since an
// instant. A small difference is taken up by playing a little faster or
// slower (the sound keeps its pitch), a large one (a stall, a suspend) by a
// seek that waits, paused, for the clock to reach its frame; a start a frame
// ahead by holding that frame a little longer. It looks only when the
// player reports the film's place.
class ClockHold : public QObject {
    Q_OBJECT
public:
    ClockHold(MpvCore* core, QObject* parent);

    // From now on the film's place is the clock's time since zeroMsecs
    // (milliseconds since 1970 UTC).
    void start(qint64 zeroMsecs);
    // The film is the user's again, or gone: it plays at its own pace.
    void stop() noexcept;
    bool isActive() const { return m_active; }
    // The player's report of the film's place, and its length (0: not known).
    void onPosition(double seconds, double lengthSecs) noexcept;
    double speed() const { return m_speed; }

    // The largest share by which the film plays faster or slower.
    static constexpr double maxSkew = 0.005;
    // A difference over this is a stall: taken up by a seek.
    static constexpr double seekOverSecs = 1.0;

private:
    void look(double seconds, double lengthSecs);
    void judge(double difference, double clockSecs);
    void learnFrame(double seconds);
    void waitAtFrame(double seconds);
    void releaseAt(double frameSecs);
    void waitForClock(double aheadSecs);
    void seekTo(double clockSecs);
    void seekDue() noexcept;
    void seekOnOrGoOn();
    void letGo() noexcept;
    void quietly(const std::function<void()>& step) noexcept;
    void setSpeed(double speed);
    qint64 clockMsecs() const;

    MpvCore* m_core;
    QTimer* m_due;
    bool m_active = false;
    qint64 m_zeroMsecs = 0;
    // The differences since the last judgement, and when the next is.
    double m_sum = 0;
    int m_count = 0;
    qint64 m_judgeAtMsecs = 0;
    // Reports in a row too far off to be averaged.
    int m_farOff = 0;
    // The last report, and the film's frame spacing as seen so far.
    double m_lastSeconds = -1;
    double m_frameSecs = 0;
    double m_lengthSecs = 0;
    // No judgement yet since the start: one a little off is put right at once.
    bool m_first = true;
    // A seek waiting, paused, for the clock: its place, whether the player
    // has it yet, and how far ahead of the clock the next one goes.
    double m_target = -1;
    bool m_targetReached = false;
    // The player's word that it went there, and a frame elsewhere since.
    bool m_seekBegun = false;
    bool m_landedElsewhere = false;
    // Paused where it was, ahead of the clock, rather than seeked.
    bool m_waiting = false;
    double m_leadSecs = 0.4;
    double m_speed = 1;
};
