#include "ClockHold.h"

#include "MpvCore.h"
#include "support/Clock.h"

#include <QTimer>

#include <algorithm>
#include <functional>
#include <cmath>

namespace {
// The differences are averaged over this much of the clock: single reports
// jitter by the time they take to reach this thread.
constexpr qint64 judgeEveryMsecs = 1000;
constexpr qint64 firstJudgeMsecs = 500;
// A difference is taken up over about this long, which keeps a skew of
// 0.1 % (a sound card's crystal) to a couple of milliseconds.
constexpr double settleSecs = 2.0;
// At the first look after a start, a film this far ahead is held still for
// as long as it is ahead rather than taken up over seconds of another pace:
// about a frame at 25 or 30 a second. A film the player has just let go of
// from its first frame runs a frame ahead.
constexpr double firstWaitOverSecs = 0.03;
// And one over a frame behind (a join, opened where the clock was when it
// was read) is seeked rather than taken up over ten seconds of a faster
// pace; its seek shows its frame, still, until the clock gets there, which
// a film just come on screen may well do.
constexpr double firstSeekOverSecs = 0.05;
// Reports this many in a row over seekOverSecs off are a stall, seeked away
// at once; one alone is the player's word from before a load or a seek.
constexpr int stallReports = 2;
constexpr double maxLeadSecs = 8.0;
} // namespace

ClockHold::ClockHold(MpvCore* core, QObject* parent) : QObject(parent), m_core(core), m_due(new QTimer(this))
{
    m_due->setSingleShot(true);
    m_due->setTimerType(Qt::PreciseTimer);
    connect(m_due, &QTimer::timeout, this, &ClockHold::seekDue);
}

qint64 ClockHold::clockMsecs() const { return localClock().msecsSinceEpoch(); }

void ClockHold::start(qint64 zeroMsecs)
{
    stop();
    m_active = true;
    m_zeroMsecs = zeroMsecs;
    m_first = true;
    m_leadSecs = 0.4;
    m_farOff = 0;
    m_lastSeconds = -1;
    m_frameSecs = 0;
    m_lengthSecs = 0;
    m_sum = 0;
    m_count = 0;
    m_judgeAtMsecs = clockMsecs() + firstJudgeMsecs;
}

void ClockHold::letGo() noexcept
{
    // Off, and a film waiting for the clock let go on.
    m_active = false;
    m_due->stop();
    m_waiting = false;
    if (m_target >= 0) {
        m_target = -1;
        m_core->releaseForClock();
    }
}

void ClockHold::stop() noexcept
{
    if (!m_active)
        return;
    letGo();
    quietly([this] { setSpeed(1); });
}

void ClockHold::onPosition(double seconds, double lengthSecs) noexcept
{
    quietly([&] { look(seconds, lengthSecs); });
}

void ClockHold::look(double seconds, double lengthSecs)
{
    if (!m_active)
        return;
    if (m_target >= 0) {
        waitAtFrame(seconds);
        return;
    }
    const qint64 now = clockMsecs();
    const double clockSecs = double(now - m_zeroMsecs) / 1000;
    m_lengthSecs = lengthSecs;
    if (clockSecs < 0 || (lengthSecs > 0 && clockSecs >= lengthSecs)) {
        // The clock was set to before the showing began, or to after its
        // end: nothing to hold to.
        stop();
        return;
    }
    const double difference = seconds - clockSecs;
    learnFrame(seconds);
    if (std::abs(difference) > seekOverSecs) {
        // Not averaged: one such report would outweigh a second of true
        // ones. After the first look, a stall is seen at once rather than a
        // second later; before it, the first look comes soon enough.
        ++m_farOff;
        if (m_farOff >= stallReports && (!m_first || now >= m_judgeAtMsecs)) {
            m_first = false;
            seekTo(clockSecs);
        }
        return;
    }
    m_farOff = 0;
    m_sum += difference;
    ++m_count;
    if (now < m_judgeAtMsecs)
        return;
    const double average = m_sum / m_count;
    m_sum = 0;
    m_count = 0;
    m_judgeAtMsecs = now + judgeEveryMsecs;
    judge(average, clockSecs);
}

void ClockHold::learnFrame(double seconds)
{
    // The closest two reports of a playing film: its frames' spacing.
    const double step = seconds - std::exchange(m_lastSeconds, seconds);
    if (step > 0.001 && step < 0.25 && (m_frameSecs <= 0 || step < m_frameSecs))
        m_frameSecs = step;
}

void ClockHold::waitAtFrame(double seconds)
{
    if (m_waiting)
        return;
    // The player first reports the place it was sent to, at once; the
    // frame it found there comes after: the first at or after that place
    // (a frame a little before counts), even of a film of few frames a
    // second.
    if (std::abs(seconds - m_target) < 1e-6) {
        m_seekBegun = true;
        return;
    }
    if (m_targetReached)
        return;
    if (seconds < m_target - 0.05 || seconds > m_target + 0.25) {
        // Somewhere else after the seek began (before it, a frame on its
        // way): done, but not where it was sent.
        m_landedElsewhere = m_seekBegun;
        return;
    }
    m_targetReached = true;
    releaseAt(seconds);
}

void ClockHold::releaseAt(double frameSecs)
{
    // Let go as the clock reaches the frame after the one on screen, not
    // the place asked for: let go, the player shows its next frame at once.
    const qint64 due = std::llround((frameSecs + m_frameSecs) * 1000 + double(m_zeroMsecs)) - clockMsecs();
    if (due >= 0) {
        m_due->start(int(due));
        return;
    }
    // Its time has gone: seeked again, further ahead.
    m_targetReached = false;
    seekOnOrGoOn();
}

void ClockHold::waitForClock(double aheadSecs)
{
    // Ahead by less than a stall: paused where it is for as long as it is
    // ahead, a frame held a little longer rather than a seek's jump. Let go,
    // the player keeps what was left of that frame's time.
    setSpeed(1);
    m_core->holdForClock();
    m_waiting = true;
    m_target = std::max(0.0, m_lastSeconds);
    m_targetReached = true;
    m_due->start(int(std::lround(aheadSecs * 1000)));
}

void ClockHold::judge(double difference, double clockSecs)
{
    const bool first = std::exchange(m_first, false);
    if (difference > 0 && difference <= seekOverSecs && first && difference > firstWaitOverSecs) {
        waitForClock(difference);
        return;
    }
    if (std::abs(difference) > seekOverSecs || (first && -difference > firstSeekOverSecs)) {
        seekTo(clockSecs);
        return;
    }
    const double skew = std::clamp(-difference / settleSecs, -maxSkew, maxSkew);
    // In steps the sound can follow without a change every report.
    setSpeed(1 + std::round(skew * 10000) / 10000);
}

void ClockHold::seekTo(double clockSecs)
{
    setSpeed(1);
    // On an odd millisecond: frames of 25 or 50 a second lie on even ones,
    // so the frame found is never at the very place asked for and its
    // report is told from the player's own of the seek.
    m_target = double(std::llround((clockSecs + m_leadSecs) * 1000) | 1) / 1000;
    if (m_lengthSecs > 0 && m_target >= m_lengthSecs) {
        // Over by the time it would land: nothing to hold to.
        stop();
        return;
    }
    m_targetReached = false;
    m_seekBegun = false;
    m_landedElsewhere = false;
    m_waiting = false;
    m_farOff = 0;
    m_core->holdForClock();
    m_core->seek(m_target, true);
    // Not found by its time: seeked again, further ahead.
    m_due->start(std::max(0, int(std::lround((m_target * 1000 + double(m_zeroMsecs)) - double(clockMsecs())))));
}

void ClockHold::seekDue() noexcept
{
    quietly([this] { seekOnOrGoOn(); });
}

void ClockHold::seekOnOrGoOn()
{
    if (m_target < 0)
        return;
    if (!m_targetReached) {
        // A player that cannot seek even this far ahead is left to play, and
        // so is a film that has no frame there (its length was wrong).
        if (m_leadSecs >= maxLeadSecs || m_landedElsewhere) {
            stop();
            return;
        }
        // The seek took longer than its lead: once more, further ahead.
        m_leadSecs = std::min(m_leadSecs * 2, maxLeadSecs);
        seekTo(double(clockMsecs() - m_zeroMsecs) / 1000);
        return;
    }
    m_target = -1;
    m_waiting = false;
    m_core->releaseForClock();
    m_farOff = 0;
    m_sum = 0;
    m_count = 0;
    m_judgeAtMsecs = clockMsecs() + firstJudgeMsecs;
}

void ClockHold::setSpeed(double speed)
{
    if (speed == m_speed)
        return;
    m_speed = speed;
    m_core->setSpeed(speed);
}

void ClockHold::quietly(const std::function<void()>& step) noexcept
{
    // Nothing the user asked for: a player that refuses is left to play
    // at its own pace, and says nothing.
    try {
        step();
    } catch (const std::exception&) {
        letGo();
    }
}
