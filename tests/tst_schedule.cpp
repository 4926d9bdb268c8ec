// The showing's rules without any window: clock readings in, actions out.

#include "support/Showing.h"

#include <QTest>
#include <QTimeZone>

#include <cstdlib>

namespace {

using Action = Showing::Action;

// Turns a script word into the Action to expect. The lookup falls back to Wait, so a word outside
// the table is checked as if the row had said "wait"; new actions need an entry here as well as in
// nameOf().
Action actionNamed(const QString& name)
{
    static const QHash<QString, Action> names{{"wait", Action::Wait},   {"prepare", Action::Prepare},
                                              {"start", Action::Start}, {"keep", Action::KeepWatching},
                                              {"join", Action::Join}};
    return names.value(name, Action::Wait);
}

// Serves the failure message only. The switch has no default, so a compiler that checks enum
// switches can point at an Action added later; the empty return covers a value outside the enum.
QString nameOf(Action action)
{
    switch (action) {
    case Action::Wait: return "wait";
    case Action::Prepare: return "prepare";
    case Action::Start: return "start";
    case Action::KeepWatching: return "keep";
    case Action::Join: return "join";
    }
    return {};
}

} // namespace

// Qt Test runs each private slot and feeds it the rows of the slot named with _data. Each run
// builds its own Showing and passes the time in as an argument, so no row waits on a real clock or
// inherits state from another.
class ScheduleTest : public QObject {
    Q_OBJECT

private slots:
    // A script per row, steps split by ';':
    //   day YYYY-MM-DD            the date of the readings that follow
    //   at hh:mm:ss.zzz           the clock reads that local time
    //   utc YYYY-MM-DDThh:mm      the clock reads that UTC instant, locally
    //   arm HH:MM [daily] [join]  armed for HH:MM as of the clock
    //   ACTION [watching]         a reading at the clock gives ACTION
    //                             (wait, prepare, start, keep, join);
    //                             watching: a film is on screen
    //   length SECS AT|over       after join: the film's length, and the
    //                             place (ms) it starts at, or over
    //   end SECS|unknown|off      the minute is the film's end, the film
    //                             SECS long (or not known yet); off: the
    //                             minute is its start again
    //   missed yes|no             what the area is told
    //   armed yes|no
    void readings_data()
    {
        // Adjacent string literals join into one script, so a row continued on the next line needs
        // its ';' before the closing quote, or two steps would run together.
        QTest::addColumn<QString>("script");
        // The opening begins three seconds ahead: 14:36:56.999 still waits and 14:36:59.999
        // prepares. The tick need not hit the minute exactly, as 14:37:00.001 starts the film.
        QTest::newRow("the set minute fires once, on its first tick")
            << "at 14:36:30.000; arm 14:37; at 14:36:56.999; wait; at 14:36:59.999; prepare; at 14:37:00.001; start;"
               "armed no; at 14:37:01.001; wait; at 14:37:59.000; wait";
        // Three runs on one Showing, each armed afresh after the clock is set back to 14:30. In
        // the last the whole minute goes by unread: it counts as missed, yet the time stays armed.
        QTest::newRow("the minute's first and last readings, and the one after")
            << "at 14:30:00.000; arm 14:37; at 14:37:00.000; start;"
               "at 14:30:00.000; arm 14:37; at 14:37:59.999; start;"
               "at 14:30:00.000; arm 14:37; at 14:36:59.999; prepare; at 14:38:00.000; wait; missed yes; armed yes";
        QTest::newRow("hour matches, minute does not")
            << "at 14:30:00.000; arm 14:37; at 14:36:00.000; wait; at 14:38:00.000; wait; at 15:37:00.000; wait";
        QTest::newRow("a time earlier than now plays when the clock next shows it")
            << "at 14:40:00.000; arm 14:37; at 14:41:00.000; wait; at 23:59:59.000; wait; day 2026-12-23;"
               "at 00:00:00.000; wait; at 14:36:59.000; prepare; at 14:37:00.000; start";
        // Arming inside the minute still means today's: armed at 14:37:20, it starts at 14:37:21
        // and does not wait for tomorrow.
        QTest::newRow("the current minute plays on the next reading")
            << "at 14:37:20.000; arm 14:37; at 14:37:21.000; start";
        QTest::newRow("nothing armed: 00:00 does not fire, a later time plays")
            << "at 00:00:00.000; wait; at 00:00:30.000; arm 00:01; at 00:01:00.000; start";
        QTest::newRow("armed again after firing plays again")
            << "at 14:36:00.000; arm 14:37; at 14:37:00.000; start; at 14:37:01.000; wait;"
               "at 14:37:10.000; arm 14:38; at 14:38:00.000; start";
        QTest::newRow("armed again before firing replaces the time")
            << "at 14:30:00.000; arm 14:37; at 14:31:00.000; arm 14:40; at 14:37:00.000; wait; at 14:40:00.000; start";
        // A miss is undone when the clock returns to before the minute: missed at 14:38, no longer
        // missed at 14:36, and started at 14:37.
        QTest::newRow("clock jumps back before the set minute")
            << "at 14:30:00.000; arm 14:37; at 14:38:00.000; wait; missed yes; at 14:36:00.000; wait; missed no;"
               "at 14:37:00.000; start";
        // The missed minute stays armed, so a clock put back from 16:00 to 14:37 still starts the
        // film.
        QTest::newRow("clock jumps forward past the set minute")
            << "at 14:30:00.000; arm 14:37; at 14:31:00.000; wait; at 16:00:00.000; wait; missed yes;"
               "at 14:37:00.000; start";
        QTest::newRow("0:00 plays at midnight")
            << "at 23:59:00.000; arm 00:00; at 23:59:59.999; prepare; day 2026-12-23; at 00:00:00.001; start";
        // "24:00" and "7:-5" reach arm() as 24, 0 and 7, -5. Neither may fire at a nearby real
        // time, such as midnight or 07:00.
        QTest::newRow("a time no clock shows never comes")
            << "at 14:30:00.000; arm 24:00; at 00:00:00.000; wait; at 14:30:00.000; arm 7:-5; at 07:00:00.000; wait";
        QTest::newRow("daily: once a day, and again the next")
            << "at 14:30:00.000; arm 14:37 daily; at 14:37:00.000; start; armed yes; at 14:37:30.000; wait;"
               "at 14:38:00.000; wait; missed no; day 2026-12-23; at 14:36:59.000; prepare; at 14:37:00.000; start";
        QTest::newRow("daily: a film on screen at the minute is left, and the minute told as missed")
            << "at 14:30:00.000; arm 14:37 daily; at 14:37:00.000; keep watching; missed yes; at 14:37:01.000; wait;"
               "day 2026-12-23; at 14:37:00.000; start; missed no";
        // Europe/Belgrade in 2027: 02:00-02:59 is skipped on 28 March and
        // comes twice on 31 October.
        QTest::newRow("daily across the spring change")
            << "utc 2027-03-27T01:00; arm 02:30 daily; utc 2027-03-27T01:30; start;"
               "utc 2027-03-28T00:29; wait; utc 2027-03-28T00:30; wait; utc 2027-03-28T01:30; wait;"
               "utc 2027-03-29T00:29; wait; utc 2027-03-29T00:30; start";
        // 02:30 comes twice on 31 October: at 00:30 UTC in summer time and at 01:30 UTC in winter
        // time. Only the first may start the film, and the second must not count as missed. The
        // next day's 02:30 is 01:30 UTC.
        QTest::newRow("daily across the autumn change")
            << "utc 2027-10-30T00:00; arm 02:30 daily; utc 2027-10-30T00:30; start;"
               "utc 2027-10-31T00:30; start; utc 2027-10-31T01:30; wait; missed no;"
               "utc 2027-11-01T01:30; start";
        QTest::newRow("joined at 0 s")
            << "at 20:00:00.000; arm 20:00 join; join; length 90 0; armed no";
        // From 20:00:00 to 20:07:13 is 433 s, so a 600 s film is joined at 433000 ms.
        QTest::newRow("joined mid-film")
            << "at 20:07:13.000; arm 20:00 join; join; length 600 433000; armed no";
        QTest::newRow("joined a second before the end")
            << "at 20:09:59.000; arm 20:00 join; join; length 600 599000";
        // The end itself is already over: at 20:10:00 exactly 600 s have passed, so joinAt() gives
        // -1. That marks the minute missed but leaves the next day's showing armed.
        QTest::newRow("joined past the end: missed, and tomorrow's waits")
            << "at 20:10:00.000; arm 20:00 join; join; length 600 over; missed yes; armed yes;"
               "at 20:10:01.000; wait; day 2026-12-23; at 20:00:00.000; start";
        QTest::newRow("joined daily: today's is over, tomorrow's plays")
            << "at 20:05:00.000; arm 20:00 daily join; join; length 600 300000; armed yes; at 20:05:01.000; wait;"
               "day 2026-12-23; at 20:00:00.000; start";
        // The start belongs to the day before: 23:50 to 00:10 is 20 minutes, or 1200000 ms into
        // the film.
        QTest::newRow("joined across midnight")
            << "at 23:50:00.000; day 2026-12-23; at 00:10:00.000; arm 23:50 join; join; length 3600 1200000";
        // The first reading answers join even though 20:00 is still ahead. Asking for the place
        // then gives -1, which here must neither count as a miss nor disarm.
        QTest::newRow("joining before the minute waits for it")
            << "at 19:00:00.000; arm 20:00 join; join; length 600 over; missed no; at 19:59:57.000; prepare;"
               "at 20:00:00.000; start";
        // 90 s before 10:00 is 09:58:30, and the three seconds of opening count back from there,
        // to 09:58:27.
        QTest::newRow("ending at the minute: started its length before it")
            << "at 09:50:00.000; end 90; arm 10:00; wait; at 09:58:26.999; wait; at 09:58:27.000; prepare;"
               "at 09:58:29.999; prepare; at 09:58:30.000; start; armed no";
        // The start would have been 09:58:30, so at 09:59:30 the film is 60000 ms in and its last
        // 30 s end on the minute. No join word is needed in the arm step.
        QTest::newRow("ending at the minute, less than its length left: joined where it still ends on it")
            << "at 09:59:30.000; end 90; arm 10:00; join; length 90 60000; armed no";
        QTest::newRow("ending at the minute, armed once it is over: tomorrow's")
            << "at 10:00:00.000; end 90; arm 10:00; wait; missed no; day 2026-12-23; at 09:58:26.000; wait;"
               "at 09:58:30.000; start";
        // With the length unknown, even 10:00 itself passes without a start. The clock is then set
        // back to 09:59 and the length given: 30 s after 09:58:30, so the film is joined at 30000
        // ms.
        QTest::newRow("ending at the minute, its length not read yet: nothing starts until it is")
            << "at 09:58:00.000; end unknown; arm 10:00; at 09:58:30.000; wait; at 10:00:00.000; wait;"
               "at 09:59:00.000; end 90; join; length 90 30000";
        QTest::newRow("ending at the minute every day")
            << "at 09:00:00.000; end 90; arm 10:00 daily; wait; at 09:58:30.000; start; armed yes; at 09:58:31.000; wait;"
               "at 10:00:00.000; wait; missed no; day 2026-12-23; at 09:58:30.000; start";
        QTest::newRow("ending at the minute turned off: it starts at the minute again")
            << "at 09:50:00.000; end 90; arm 10:00; end off; at 09:58:30.000; wait; at 10:00:00.000; start";
        // 03:05 comes 10 minutes after 01:55, the hour between skipped.
        QTest::newRow("ending at the minute across the spring change")
            << "utc 2027-03-28T00:50; end 600; arm 03:05; wait; utc 2027-03-28T00:54; wait; utc 2027-03-28T00:55; start";
        // The same clock and time as the row joined mid-film, but armed without join.
        QTest::newRow("without join a past minute plays tomorrow")
            << "at 20:07:13.000; arm 20:00; wait; missed no; day 2026-12-23; at 20:00:00.000; start";
    }
    // Runs one script from left to right. The clock steps only move now and date; Showing sees the
    // time when a later step passes it in, so moving the clock is not itself a reading.
    void readings()
    {
        QFETCH(QString, script);
        Showing showing;
        // The day that rows start on, which is why they write 2026-12-23 for tomorrow. Noon stands
        // until the first clock step.
        QDate date(2026, 12, 22);
        QDateTime now(date, QTime(12, 0));
        for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // simplified() drops the space after each ';', so the first word is the verb.
            const QStringList w = step.simplified().split(QLatin1Char(' '));
            const QString& verb = w[0];
            // Built before the step runs, so a failed check names the clock reading it was made
            // at.
            const QByteArray where = (QStringLiteral("at ") + now.toString(Qt::ISODateWithMs) + QStringLiteral(": ")
                                      + step.simplified())
                                         .toUtf8();
            if (verb == "day") {
                // Leaves now alone: the new date takes effect with the next "at".
                date = QDate::fromString(w[1], Qt::ISODate);
            } else if (verb == "at") {
                now = QDateTime(date, QTime::fromString(w[1], QStringLiteral("hh:mm:ss.zzz")));
            } else if (verb == "utc") {
                now = QDateTime::fromString(w[1], Qt::ISODate);
                // The text carries no zone and is parsed as local time. setTimeZone() keeps its
                // digits and relabels them UTC, and toLocalTime() then converts: 2027-03-28T01:30
                // becomes 03:30. Only a UTC instant can tell the two 02:30s of an autumn night
                // apart.
                now.setTimeZone(QTimeZone::utc());
                now = now.toLocalTime();
                date = now.date();
            } else if (verb == "arm") {
                const QStringList hm = w[1].split(QLatin1Char(':'));
                // Set anew by each arm step, so arming without the word turns daily off again.
                showing.daily = w.contains("daily");
                showing.arm(hm[0].toInt(), hm[1].toInt(), now, w.contains("join"));
            } else if (verb == "length") {
                const qint64 at = showing.joinAt(now, w[1].toDouble());
                QVERIFY2(at == (w[2] == "over" ? -1 : w[2].toLongLong()), where + " gave " + QByteArray::number(at));
            } else if (verb == "end") {
                // Lengths go in as milliseconds, -1 while unknown. "off" still passes a known
                // 90000, so the flag alone must bring back the start at the minute.
                showing.setEnd(w[1] != "off", w[1] == "unknown" ? -1 : w[1] == "off" ? 90000 : qint64(w[1].toDouble() * 1000));
            } else if (verb == "missed") {
                QVERIFY2(showing.missed() == (w[1] == "yes"), where);
            } else if (verb == "armed") {
                QVERIFY2(showing.isArmed() == (w[1] == "yes"), where);
            } else {
                // Any other verb is an expected action. Each such step is a reading of its own and
                // can change the state: after a start, the same minute read again gives wait.
                const Action got = showing.onReading(now, w.contains("watching"));
                QVERIFY2(got == actionNamed(verb), where + " gave " + nameOf(got).toUtf8());
            }
        }
    }

    // Out of sight the next look is the next whole minute, or the film's
    // opening before the set one.
    void wakesUnseen_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("msecs");
        // From 13:37:10 to 13:38:00 is 50000 ms; the extra millisecond puts the wake just past the
        // boundary.
        QTest::newRow("an hour ahead") << "13:37:10.000" << "14:37" << 50001;
        // The next look is at the opening, 14:36:57, and not at the whole minute: 47 s and a
        // millisecond.
        QTest::newRow("the minute before the set one") << "14:36:10.000" << "14:37" << 47001;
        QTest::newRow("inside the opening") << "14:36:58.000" << "14:37" << 2001;
    }
    void wakesUnseen()
    {
        QFETCH(QString, now);
        QFETCH(QString, set);
        QFETCH(int, msecs);
        Showing showing;
        const QDateTime t(QDate(2026, 12, 22), QTime::fromString(now, QStringLiteral("hh:mm:ss.zzz")));
        const QTime at = QTime::fromString(set, QStringLiteral("hh:mm"));
        showing.arm(at.hour(), at.minute(), t);
        QCOMPARE(showing.msecsToNextWakeUnseen(t), msecs);
    }

    // The start the area counts down to, worked out again when it must be.
    void nextStartFollowsTheDay()
    {
        Showing showing;
        const QDateTime morning(QDate(2026, 12, 22), QTime(9, 0));
        showing.daily = true;
        showing.arm(14, 37, morning);
        QCOMPARE(showing.nextStart(morning), QDateTime(QDate(2026, 12, 22), QTime(14, 37)));
        const QDateTime atMinute(QDate(2026, 12, 22), QTime(14, 37));
        QCOMPARE(showing.onReading(atMinute, false), Action::Start);
        // Today's start has fired, so ten seconds later the next is tomorrow's.
        QCOMPARE(showing.nextStart(atMinute.addSecs(10)), QDateTime(QDate(2026, 12, 23), QTime(14, 37)));
        // Set back to the morning: today's is over, tomorrow's stands.
        QCOMPARE(showing.nextStart(morning), QDateTime(QDate(2026, 12, 23), QTime(14, 37)));
        // 8:00 has already gone by at 9:00, so arming anew gives tomorrow's.
        showing.arm(8, 0, morning);
        QCOMPARE(showing.nextStart(morning), QDateTime(QDate(2026, 12, 23), QTime(8, 0)));
    }
};

int main(int argc, char** argv)
{
    // Must come before the first local time is worked out: the rows across the clock changes hold
    // only in this zone, whatever the machine's own.
    qputenv("TZ", "Europe/Belgrade");
    ScheduleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_schedule.moc"
