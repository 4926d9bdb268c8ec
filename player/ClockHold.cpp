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
// At the start, or the first look after one, a film this far off is put in
// its place by a seek rather than over half a minute of a faster pace.
constexpr double firstSeekOverSecs = 0.1;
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
    m_sum = 0;
    m_count = 0;
    m_judgeAtMsecs = clockMsecs() + firstJudgeMsecs;
}

void ClockHold::stop() noexcept
{
    if (!m_active)
        return;
    m_active = false;
    m_due->stop();
    if (m_target >= 0) {
        m_target = -1;
        m_core->releaseForClock();
    }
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
        // Paused at the seek's frame until the clock gets there.
        if (std::abs(seconds - m_target) < 0.05)
            m_targetReached = true;
        return;
    }
    const qint64 now = clockMsecs();
    const double clockSecs = double(now - m_zeroMsecs) / 1000;
    if (clockSecs < 0 || (lengthSecs > 0 && clockSecs >= lengthSecs)) {
        // The clock was set to before the showing began, or to after its
        // end: nothing to hold to.
        stop();
        return;
    }
    m_sum += seconds - clockSecs;
    ++m_count;
    if (now < m_judgeAtMsecs)
        return;
    const double difference = m_sum / m_count;
    m_sum = 0;
    m_count = 0;
    m_judgeAtMsecs = now + judgeEveryMsecs;
    judge(difference, clockSecs);
}

void ClockHold::judge(double difference, double clockSecs)
{
    const bool first = std::exchange(m_first, false);
    if (std::abs(difference) > seekOverSecs || (first && std::abs(difference) > firstSeekOverSecs)) {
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
    m_target = clockSecs + m_leadSecs;
    m_targetReached = false;
    m_core->holdForClock();
    m_core->seek(m_target, true);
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
        // A player that cannot seek even this far ahead is left to play.
        if (m_leadSecs >= maxLeadSecs) {
            stop();
            return;
        }
        // The seek took longer than its lead: once more, further ahead.
        m_leadSecs = std::min(m_leadSecs * 2, maxLeadSecs);
        seekTo(double(clockMsecs() - m_zeroMsecs) / 1000);
        return;
    }
    m_target = -1;
    m_core->releaseForClock();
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
        m_active = false;
        m_due->stop();
        if (m_target >= 0) {
            m_target = -1;
            m_core->releaseForClock();
        }
    }
}
