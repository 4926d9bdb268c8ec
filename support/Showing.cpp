#include "Showing.h"

#include <QTimeZone>

namespace {

// Ticks land this long after the whole second, so the clock shows it.
constexpr int tickLagMsecs = 1;

// Local date and time as if in UTC: plain wall-clock arithmetic, with no
// daylight-saving change in between.
QDateTime wall(const QDate& date, const QTime& time) { return QDateTime(date, time, QTimeZone::utc()); }

} // namespace

void Showing::arm(int hour, int minute, const QDateTime& now, bool join)
{
    m_armed = true;
    m_hour = hour;
    m_minute = minute;
    // A film that is to end at the minute may be due to have started.
    m_join = join || m_endAt;
    m_missed = false;
    m_shownOn = QDate();
    m_joining = QDateTime();
    m_lastReading = judged(now);
}

void Showing::setEnd(bool endAt, qint64 lengthMsecs)
{
    if (endAt == m_endAt && lengthMsecs == m_lengthMsecs)
        return;
    const qint64 leadBefore = leadMsecs();
    m_endAt = endAt;
    m_lengthMsecs = lengthMsecs;
    if (m_lastReading.isValid())
        m_lastReading = m_lastReading.addMSecs(leadMsecs() - leadBefore);
    // The start moved: looked at again, as when armed, unless a film's
    // length is being read for a join already.
    if (m_armed && !m_joining.isValid())
        m_join = endAt;
}

QDateTime Showing::judged(const QDateTime& now) const
{
    const qint64 lead = leadMsecs();
    return lead > 0 ? now.addMSecs(lead) : now;
}

qint64 Showing::startMsecsFor(const QDateTime& now) const
{
    const QDateTime t = judged(now);
    return t.toMSecsSinceEpoch() - (t.time().second() * 1000 + t.time().msec()) - leadMsecs();
}

void Showing::disarm()
{
    m_armed = false;
    m_join = false;
    m_missed = false;
    m_shownOn = QDate();
    m_joining = QDateTime();
}

Showing::Action Showing::onReading(const QDateTime& reading, bool filmOnScreen)
{
    if (!m_armed || waitsForLength())
        return Action::Wait;
    const QDateTime now = judged(reading);
    if (m_join) {
        // Only the first reading after arming joins; later ones wait for
        // the next minute as usual.
        m_join = false;
        // The last such minute that began by now.
        const QDateTime last = nextStart(now.addDays(-1).addSecs(60), m_hour, m_minute);
        // A film whose length is known is joined only while it still plays.
        const bool playing = !m_endAt || (last.isValid() && last.msecsTo(now) < m_lengthMsecs);
        if (last.isValid() && last <= now && !isShownOn(last) && playing) {
            m_joining = last;
            m_lastReading = now;
            return Action::Join;
        }
    }
    if (m_joining.isValid())
        return Action::Wait; // the film's length is still being read
    if (!isSetMinute(now.time()) || isShownOn(now)) {
        noteReading(now);
        return prepareDue(now) ? Action::Prepare : Action::Wait;
    }
    if (!daily) {
        // Off before the player is touched, so a failure is never retried.
        m_armed = false;
        return Action::Start;
    }
    // Every day: armed on for tomorrow, and today's showing is over before
    // the player is touched, so a failure is not retried today either.
    m_shownOn = now.date();
    m_lastReading = now;
    // Someone watching is not cut off, and is told once the film ends.
    m_missed = filmOnScreen;
    return filmOnScreen ? Action::KeepWatching : Action::Start;
}

qint64 Showing::joinAt(const QDateTime& reading, double lengthSecs)
{
    const QDateTime now = judged(reading);
    const QDateTime minute = m_joining;
    m_joining = QDateTime();
    if (!m_armed || !minute.isValid())
        return -1;
    const qint64 at = minute.msecsTo(now);
    if (at >= 0 && at < qint64(lengthSecs * 1000)) {
        if (daily)
            m_shownOn = minute.date();
        else
            m_armed = false;
        m_lastReading = now;
        return at;
    }
    // Over: said as missed when it was today's; the next one waits.
    m_missed = minute.date() == now.date();
    m_lastReading = now;
    return -1;
}

bool Showing::prepareDue(const QDateTime& now) const
{
    const QDateTime due = now.addSecs(prerollSecs);
    return isSetMinute(due.time()) && !isShownOn(due);
}

void Showing::noteReading(const QDateTime& now)
{
    // A reading inside a minute already seen today counts from its end.
    QDateTime previous = m_lastReading;
    if (isShownOn(previous) && isSetMinute(previous.time()))
        previous = QDateTime(previous.date(), QTime(m_hour, m_minute)).addSecs(60);
    if (minuteMissed(previous, now, m_hour, m_minute))
        m_missed = true;
    else if (m_missed && now < m_lastReading)
        // Set back: the minute may still come today.
        m_missed = false;
    m_lastReading = now;
}

int Showing::msecsToNextWakeUnseen(const QDateTime& reading) const
{
    const QDateTime now = judged(reading);
    const int toMinute = 60000 - (now.time().second() * 1000 + now.time().msec()) + tickLagMsecs;
    const int toPreroll = toMinute - prerollSecs * 1000;
    // The next minute as the zone has it, should its offset change then.
    if (toPreroll > 0 && m_armed && isSetMinute(now.addMSecs(toMinute).time()))
        return toPreroll;
    return toMinute;
}

QDateTime Showing::nextStart(const QDateTime& reading)
{
    const QDateTime now = judged(reading);
    const qint64 lead = leadMsecs();
    const qint64 nowMsecs = now.toMSecsSinceEpoch();
    const int offset = now.offsetFromUtc();
    // Each local-time conversion rereads the zone, so a tick makes few.
    if (m_hour * 60 + m_minute != m_startFor || nowMsecs < m_startFromMsecs || offset != m_startOffset
        || (m_startDate.isValid() && nowMsecs >= m_startMsecs + 60000) || m_shownOn != m_startAfter) {
        // A day whose showing is over has no other.
        const bool over = isShownOn(now);
        m_start = nextStart(over ? m_shownOn.addDays(1).startOfDay() : now, m_hour, m_minute);
        m_startAfter = m_shownOn;
        m_startDate = m_start.date();
        m_startMsecs = m_start.isValid() ? m_start.toMSecsSinceEpoch() : 0;
        m_startFromMsecs = nowMsecs;
        m_startOffset = offset;
        m_startFor = m_hour * 60 + m_minute;
    }
    return lead > 0 && m_start.isValid() ? m_start.addMSecs(-lead) : m_start;
}

QDateTime Showing::nextStart(const QDateTime& now, int hour, int minute)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return {};
    const QTime at(hour, minute);
    const qint64 nowMsecs = now.toMSecsSinceEpoch();
    for (int day = 0; day < 3; ++day) {
        const QDate date = now.date().addDays(day);
        const qint64 wallSecs = wall(date, at).toSecsSinceEpoch();
        // Each offset the zone uses around that day gives one instant; it
        // is real where the local clock then shows hour:minute. A skipped
        // hour has none, a repeated one two.
        QDateTime first;
        for (qint64 probe : {wallSecs - 86400, wallSecs, wallSecs + 86400}) {
            const qint64 instant = wallSecs - QDateTime::fromSecsSinceEpoch(probe).offsetFromUtc();
            const QDateTime local = QDateTime::fromSecsSinceEpoch(instant);
            if (local.date() == date && local.time() == at && nowMsecs < (instant + 60) * 1000
                && (!first.isValid() || local < first))
                first = local;
        }
        if (first.isValid())
            return first;
    }
    return {};
}

bool Showing::minuteMissed(const QDateTime& previous, const QDateTime& now, int hour, int minute)
{
    if (!previous.isValid() || !now.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return false;
    // Wall-clock milliseconds, as the readings show them: plain arithmetic,
    // with no zone looked up (it runs every second).
    constexpr qint64 day = 86400000;
    const auto wallMsecs = [](const QDateTime& t) { return t.toMSecsSinceEpoch() + qint64(t.offsetFromUtc()) * 1000; };
    const qint64 from = wallMsecs(previous);
    const qint64 midnight = (from / day - (from % day < 0 ? 1 : 0)) * day;
    // The end of the first such minute after the previous reading.
    qint64 end = midnight + (hour * 60 + minute + 1) * qint64(60000);
    if (end <= from)
        end += day;
    return wallMsecs(now) >= end;
}
