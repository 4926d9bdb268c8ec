#pragma once

#include <QDateTime>

// The showing's rules: the set minute, its choices, when it starts next,
// a minute gone by unseen, the film opened ahead of it, and joining one in
// progress. It is fed clock readings and answers with what is to be done;
// it knows no window, player or timer.
class Showing {
public:
    // What a reading asks of the program.
    enum class Action {
        Wait,         // nothing: the countdown goes on (no film kept prepared)
        Prepare,      // the minute is near: open the film out of sight
        Start,        // the minute: start the film now
        KeepWatching, // the minute came while a film is on screen: leave it
        Join,         // the minute went by, its film may still be playing
    };
    // How early the film is opened out of sight, so its first frame is ready
    // when the minute comes.
    static constexpr int prerollSecs = 3;

    bool isArmed() const { return m_armed; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    // Armed for hour:minute as of now. join: a minute that went by less
    // than a film's length ago is joined where it would be by now.
    void arm(int hour, int minute, const QDateTime& now, bool join = false);
    void disarm();

    bool daily = false;
    bool fullScreen = false;

    // The set minute is the film's end, not its start: it starts
    // lengthMsecs before it (-1: the length is not known yet, and nothing
    // starts until it is). Once armed, a showing whose start went by, and
    // whose end has not, is joined where it would be by now.
    void setEnd(bool endAt, qint64 lengthMsecs);
    bool endsAtMinute() const { return m_endAt; }
    bool waitsForLength() const { return m_endAt && m_lengthMsecs < 0; }
    // How long before the set minute the film starts.
    qint64 leadMsecs() const { return m_endAt && m_lengthMsecs > 0 ? m_lengthMsecs : 0; }
    // The reading as the set minute is judged by: the place in time the
    // film's start stands for, moved on by the lead.
    QDateTime judged(const QDateTime& now) const;
    // For a Start at now: the instant the film's first frame stands for,
    // in milliseconds since 1970 UTC.
    qint64 startMsecsFor(const QDateTime& now) const;

    // The one reading of a tick; filmOnScreen: someone watches a film.
    Action onReading(const QDateTime& now, bool filmOnScreen);
    // After Join, with the film's length: the place to start it at, in
    // milliseconds, or -1 when it would be over (told as missed).
    qint64 joinAt(const QDateTime& now, double lengthSecs);

    // Whether the last such minute went by unseen between two readings.
    bool missed() const { return m_missed; }
    // The day whose showing is over, for a daily showing.
    QDate shownOn() const { return m_shownOn; }
    // The film's next start as of now, null for a time no clock shows. Worked out
    // again only when the last answer no longer holds.
    QDateTime nextStart(const QDateTime& now);
    // When to look next while nobody sees the countdown, in milliseconds:
    // the next whole minute, or the opening before the set one.
    int msecsToNextWakeUnseen(const QDateTime& now) const;

    // The first instant, at or after the minute that holds now, whose local
    // time shows hour:minute; null for a time that no clock shows.
    static QDateTime nextStart(const QDateTime& now, int hour, int minute);
    // Whether hour:minute came and went on the local clock after previous,
    // up to now, with no reading inside it.
    static bool minuteMissed(const QDateTime& previous, const QDateTime& now, int hour, int minute);

private:
    bool isSetMinute(const QTime& time) const { return time.hour() == m_hour && time.minute() == m_minute; }
    bool isShownOn(const QDateTime& time) const { return m_shownOn.isValid() && time.date() == m_shownOn; }
    bool prepareDue(const QDateTime& now) const;
    void noteReading(const QDateTime& now);

    bool m_armed = false;
    int m_hour = 0;
    int m_minute = 0;
    bool m_join = false;
    bool m_endAt = false;
    qint64 m_lengthMsecs = -1;
    bool m_missed = false;
    QDate m_shownOn;
    QDateTime m_lastReading;
    // The minute being joined, while the film's length is asked for.
    QDateTime m_joining;
    // nextStart's last answer: its start (no date: never), from when, at
    // which offset from UTC, for which time and which day shown.
    QDate m_startDate;
    qint64 m_startMsecs = 0;
    qint64 m_startFromMsecs = 0;
    int m_startOffset = 0;
    int m_startFor = -1;
    QDate m_startAfter;
    QDateTime m_start;
};
