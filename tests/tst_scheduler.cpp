// The scheduler: the film starts once at the first tick of the confirmed
// minute, read from one clock reading, in the system's time zone.

#include "support.h"

#include "player/MediaPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace {

// A clock that moves on by a step on every reading, so a handler that
// reads it twice sees two instants.
class SteppingClock final : public Clock {
public:
    mutable QDateTime time;
    int stepMsecs = 0;
    QDateTime now() const override
    {
        const QDateTime t = time;
        time = time.addMSecs(stepMsecs);
        return t;
    }
};


QTime at(const QString& hms) { return QTime::fromString(hms, hms.count(QLatin1Char(':')) == 1 ? "hh:mm" : "hh:mm:ss.zzz"); }

} // namespace

class SchedulerTest : public FormsFixture {
    Q_OBJECT
    SteppingClock clock;
    const QString film = QStringLiteral(TEST_MEDIA_DIR "/clip.avi");

    void setClock(const QDateTime& t) { clock.time = t; }
    void setClock(const QString& hms) { clock.time = QDateTime(clock.time.date(), at(hms)); }

    // One tick of the scheduler, delivered as the timer's event is.
    // Returns whether it fired.
    bool tick()
    {
        const bool armed = Form1->isArmed();
        deliverTick();
        QCoreApplication::processEvents();
        return armed && !Form1->isArmed();
    }

    void confirm(const QString& clockTime, const QString& hm)
    {
        setClock(clockTime);
        const QTime t = at(hm);
        const QString text = confirmTime(t.hour(), t.minute());
        QCOMPARE(text, TForm2::confirmationText(t.hour(), t.minute()));
    }

private slots:
    void init()
    {
        clock.time = QDateTime(QDate(2026, 12, 22), QTime(14, 0));
        clock.stepMsecs = 0;
        createForms();
        ::setClock(&clock);
        Form1->film = film;
    }

    // The showing's own table of readings is in tst_schedule; these rows
    // go through the windows.
    void confirmedTimesFireThroughTheWindows_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("the set minute fires once, on its first tick")
            << "confirm 14:36:30.000 14:37; tick 14:36:59.999 -; tick 14:37:00.001 F; tick 14:37:01.001 -";
        QTest::newRow("confirming again after firing plays again")
            << "confirm 14:36:00.000 14:37; tick 14:37:00.000 F; tick 14:37:01.000 -; confirm 14:37:10.000 14:38; tick 14:38:00.000 F";
        QTest::newRow("confirming again before firing replaces the time")
            << "confirm 14:30:00.000 14:37; confirm 14:31:00.000 14:40; tick 14:37:00.000 -; tick 14:40:00.000 F";
        QTest::newRow("nothing confirmed: 00:00 does not fire")
            << "tick 00:00:00.000 -; tick 00:00:01.000 -";
    }
    void confirmedTimesFireThroughTheWindows()
    {
        QFETCH(QString, script);
        bool fired = false;
        for (const QString& step : script.split(QLatin1Char(';'))) {
            const QStringList w = step.simplified().split(QLatin1Char(' '));
            if (w[0] == QLatin1String("confirm")) {
                confirm(w[1], w[2]);
                QVERIFY(Form1->isArmed());
            } else {
                setClock(w[1]);
                const bool fires = w[2] == QLatin1String("F");
                QVERIFY2(tick() == fires, qPrintable(step));
                fired |= fires;
            }
        }
        QCOMPARE(Form1->plejer->URL(), fired ? film : QString());
    }

    // Hour and minute come from one reading: a tick that straddles the turn
    // of an hour never matches the old hour with minute 0.
    void oneReadingPerTick()
    {
        confirm(QStringLiteral("13:30:00.000"), QStringLiteral("13:00"));
        clock.stepMsecs = 1;
        setClock(QStringLiteral("13:59:59.999"));
        QVERIFY(!tick());
        QVERIFY(Form1->isArmed());
        clock.stepMsecs = 0;
    }

    void theFilmChosenAfterConfirmingIsTheOnePlayed()
    {
        confirm(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        const QString other = QStringLiteral(TEST_MEDIA_DIR "/clip.mpeg");
        chooseFilm(other);
        setClock(QStringLiteral("14:37:00.000"));
        QVERIFY(tick());
        QCOMPARE(Form1->plejer->URL(), other);
        QTRY_VERIFY(Form1->plejer->framesDrawn() > 0);
    }

    void noFilmChosenGetsAnErrorAndNothingPlays()
    {
        Form1->film.clear();
        confirm(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        setClock(QStringLiteral("14:37:00.000"));
        auto error = dismissNextMessage();
        QVERIFY(tick());
        QTRY_VERIFY(error->seen);
        QCOMPARE(error->text, QStringLiteral("Došlo je vreme puštanja, ali film nije izabran."));
        QVERIFY(!Form1->isArmed());
        QVERIFY(!Form1->plejer->isPlaying());
        // Reported once, never retried.
        setClock(QStringLiteral("14:37:01.000"));
        auto again = dismissNextMessage();
        // A box raised by the tick is open, and so driven, before it returns.
        QVERIFY(!tick());
        QVERIFY(!again->seen);
    }

    void aFailedHandOverIsReportedOnceAndNotRetried()
    {
        confirm(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        failNextCall(PlayerCall::Load);
        setClock(QStringLiteral("14:37:00.000"));
        auto error = dismissNextMessage();
        QVERIFY(tick());
        QTRY_VERIFY(error->seen);
        QVERIFY(!Form1->isArmed());
        QVERIFY(!Form1->Timer1->isActive());
    }

    // The time counts from "OK": set 10:01 at 10:00:45 and leave the
    // message open, and the film plays at 10:01 behind it; the old time no
    // longer does.
    void theTimeCountsFromOkWhileTheMessageIsOpen()
    {
        confirm(QStringLiteral("09:59:00.000"), QStringLiteral("10:00"));
        setClock(QStringLiteral("10:00:45.000"));
        click(Form1->Button2);
        Form2->satSpin->setValue(10);
        Form2->minutSpin->setValue(1);
        bool oldTimeFired = true, newTimeFired = false;
        QString shown;
        onNextModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            QCOMPARE(Form2->sat, 10);
            QCOMPARE(Form2->minut, 1);
            QVERIFY(!Form1->isEnabled());
            setClock(QStringLiteral("10:00:46.000"));
            oldTimeFired = tick();
            setClock(QStringLiteral("10:01:00.001"));
            newTimeFired = tick();
            box->button(QMessageBox::Ok)->click();
        });
        click(Form2->Button1);
        QCOMPARE(shown, QStringLiteral("Vreme puštanja filma je podešeno na 10:01 h"));
        QVERIFY(!oldTimeFired);
        QVERIFY(newTimeFired);
        QCOMPARE(Form1->plejer->URL(), film);
        QVERIFY(Form1->isEnabled());
    }

    // Europe/Belgrade: on 25 October 2026 02:00-02:59 comes twice, on
    // 29 March 2026 it does not come at all.
    void daylightSavingChanges()
    {
        const auto utc = [](int month, int day, int h, int m) {
            return QDateTime(QDate(2026, month, day), QTime(h, m), QTimeZone::utc()).toLocalTime();
        };
        // Autumn: 02:30 local is 00:30 and again 01:30 UTC.
        setClock(utc(10, 25, 0, 0));
        confirm(clock.time.time().toString("hh:mm:ss.zzz"), QStringLiteral("02:30"));
        QCOMPARE(utc(10, 25, 0, 30).time(), QTime(2, 30));
        setClock(utc(10, 25, 0, 30));
        QVERIFY(tick());
        setClock(utc(10, 25, 1, 30));
        QCOMPARE(clock.time.time(), QTime(2, 30));
        QVERIFY(!tick());

        // Spring: from 01:50 local, minute by minute through the day: 02:30
        // never shows; it plays at 02:30 the next morning.
        setClock(utc(3, 29, 0, 50));
        confirm(clock.time.time().toString("hh:mm:ss.zzz"), QStringLiteral("02:30"));
        for (QDateTime t = utc(3, 29, 0, 51); t < utc(3, 30, 0, 0); t = t.addSecs(60)) {
            setClock(t);
            QVERIFY2(!tick(), qPrintable(t.toString()));
        }
        setClock(utc(3, 30, 0, 30));
        QCOMPARE(clock.time.time(), QTime(2, 30));
        QVERIFY(tick());
    }

    // The system clock follows a change of the time zone at once, and the
    // next tick compares in the new zone.
    void aTimeZoneChangeIsUsedByTheNextTick()
    {
        ::setClock(nullptr);
        qputenv("TZ", "UTC");
        const int utcOffset = localClock().now().offsetFromUtc();
        qputenv("TZ", "Asia/Tokyo");
        const int tokyoOffset = localClock().now().offsetFromUtc();
        qputenv("TZ", "Europe/Belgrade");
        QCOMPARE(utcOffset, 0);
        QCOMPARE(tokyoOffset, 9 * 3600);

        // One instant, 13:37 UTC, read through the zone in force.
        class InstantClock final : public Clock {
        public:
            QDateTime utc;
            QDateTime now() const override
            {
                tzset();
                return utc.toLocalTime();
            }
        } instant;
        instant.utc = QDateTime(QDate(2026, 12, 22), QTime(13, 30), QTimeZone::utc());
        ::setClock(&instant);
        // 14:30 in Belgrade: confirm 14:37 local.
        click(Form1->Button2);
        QCOMPARE(Form2->satSpin->readValue(), 14);
        Form2->minutSpin->setValue(37);
        dismissNextMessage();
        click(Form2->Button1);
        instant.utc = instant.utc.addSecs(7 * 60);
        qputenv("TZ", "Europe/London");
        QVERIFY(!tick()); // 13:37 in London
        qputenv("TZ", "Europe/Belgrade");
        QVERIFY(tick()); // 14:37 in Belgrade
        ::setClock(&clock);
    }

    // Each tick asks to be woken just after the next whole second of the
    // clock it read, whatever the phase of the second it was armed or woken
    // at: that is the program's part. How late a loaded machine's timers
    // then land is the system's.
    void ticksAreSetForJustAfterEachWholeSecond_data()
    {
        QTest::addColumn<int>("phase");
        QTest::newRow("on the second") << 0;
        QTest::newRow("mid second") << 500;
        QTest::newRow("at the end of a second") << 990;
        QTest::newRow("a tick late by most of a second") << 999;
    }
    void ticksAreSetForJustAfterEachWholeSecond()
    {
        QFETCH(int, phase);
        setClock(QTime(14, 30, 0).addMSecs(phase).toString("hh:mm:ss.zzz"));
        Form2->sat = 16;
        Form2->minut = 0;
        Form1->armScheduler();
        QCOMPARE(Form1->Timer1->interval(), 1000 - phase + 1);
        QVERIFY(Form1->Timer1->isActive());
        setClock(QTime(14, 30, 1).addMSecs(phase).toString("hh:mm:ss.zzz"));
        Form1->Timer1Timer();
        QCOMPARE(Form1->Timer1->interval(), 1000 - phase + 1);
        QVERIFY(Form1->Timer1->isActive());
    }

    void onlyAnArmedSchedulerTicks()
    {
        QVERIFY(!Form1->Timer1->isActive());
        confirm(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        QVERIFY(Form1->Timer1->isActive());
        QVERIFY(Form1->Timer1->remainingTime() <= 1001);
        setClock(QStringLiteral("14:37:00.000"));
        QVERIFY(tick());
        QVERIFY(!Form1->Timer1->isActive());
    }

    // Just before the minute the film is opened out of sight, so it starts
    // without the wait for loading; nothing shows or sounds before then.
    void theFilmIsPreparedOutOfSightJustBeforeTheMinute()
    {
        confirm(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        setClock(QStringLiteral("14:36:50.001"));
        QVERIFY(!tick());
        QVERIFY(Form1->plejer->preparedURL().isEmpty());
        setClock(QStringLiteral("14:36:57.001"));
        QVERIFY(!tick());
        QCOMPARE(Form1->plejer->preparedURL(), film);
        // Its first frame ready and held out of sight, and still unseen
        // through the ticks that follow. (How soon it is ready is the
        // machine's: bench/bench_minute measures it.)
        QTRY_VERIFY(playerPart<VideoView>(Form1->plejer)->holdsFrame());
        for (const char* t : {"14:36:58.001", "14:36:59.001"}) {
            setClock(QString::fromLatin1(t));
            QVERIFY(!tick());
            QCOMPARE(Form1->plejer->framesDrawn(), 0);
            QVERIFY(!Form1->plejer->isPlaying());
        }
        setClock(QStringLiteral("14:37:00.001"));
        QVERIFY(tick());
        // The held frame is shown by the hand-over itself, before the tick
        // returns.
        QVERIFY(Form1->plejer->framesDrawn() > 0);
        QVERIFY(Form1->plejer->isPlaying());
        QTRY_VERIFY(Form1->plejer->position() > 0.2);
    }

    // Three seconds before the spring change the minute just after it, 03:00,
    // is the one due.
    void theFilmIsPreparedJustBeforeTheClockSpringsForward()
    {
        const auto reading = [](int h, int m, int s) {
            const QDateTime utc(QDate(2026, 3, 29), QTime(h, m, s, 1), QTimeZone::utc());
            return utc.toLocalTime();
        };
        setClock(reading(0, 50, 0));
        confirm(clock.time.time().toString("hh:mm:ss.zzz"), QStringLiteral("03:00"));
        setClock(reading(0, 59, 56));
        QVERIFY(!tick());
        QVERIFY(Form1->plejer->preparedURL().isEmpty());
        setClock(reading(0, 59, 57));
        QCOMPARE(clock.time.time(), QTime(1, 59, 57, 1));
        QVERIFY(!tick());
        QCOMPARE(Form1->plejer->preparedURL(), film);
        setClock(reading(1, 0, 0));
        QCOMPARE(clock.time.time(), QTime(3, 0, 0, 1));
        QVERIFY(tick());
        QCOMPARE(Form1->plejer->URL(), film);
    }

    void theFilmChangedAfterPreparingIsTheOnePlayed()
    {
        confirm(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        setClock(QStringLiteral("14:36:57.001"));
        tick();
        QCOMPARE(Form1->plejer->preparedURL(), film);
        const QString other = QStringLiteral(TEST_MEDIA_DIR "/clip.mpeg");
        chooseFilm(other);
        setClock(QStringLiteral("14:37:00.001"));
        QVERIFY(tick());
        QCOMPARE(Form1->plejer->URL(), other);
        QTRY_VERIFY(Form1->plejer->framesDrawn() > 0);
        QTRY_VERIFY(Form1->plejer->duration() < 2.5);
    }

    void aNewTimeOrAClockJumpDropsThePreparedFilm_data()
    {
        QTest::addColumn<bool>("newTime");
        QTest::newRow("new time confirmed") << true;
        QTest::newRow("clock jumps back") << false;
    }
    void aNewTimeOrAClockJumpDropsThePreparedFilm()
    {
        QFETCH(bool, newTime);
        confirm(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        setClock(QStringLiteral("14:36:58.001"));
        tick();
        QVERIFY(!Form1->plejer->preparedURL().isEmpty());
        if (newTime) {
            confirm(QStringLiteral("14:36:58.500"), QStringLiteral("15:00"));
        } else {
            setClock(QStringLiteral("14:20:00.001"));
            QVERIFY(!tick());
        }
        QVERIFY(Form1->plejer->preparedURL().isEmpty());
        // Nothing shows through the next tick either.
        setClock(QStringLiteral("14:36:59.001"));
        QVERIFY(!tick());
        QCOMPARE(Form1->plejer->framesDrawn(), 0);
        QVERIFY(!Form1->plejer->isPlaying());
        // The old minute still plays after a jump back, not after a new time.
        setClock(QStringLiteral("14:37:00.001"));
        QCOMPARE(tick(), !newTime);
    }

    void aBadFilmIsReportedAtTheMinuteNotBefore()
    {
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("sum.avi"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(50000, '\x5a'));
        f.close();
        Form1->film = bad;
        confirm(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        auto early = dismissNextMessage();
        setClock(QStringLiteral("14:36:57.001"));
        tick();
        // The player finds the file bad out of sight; no box says so, however
        // many ticks come before the minute.
        QTRY_VERIFY(Form1->plejer->preparedURL() == bad);
        for (const char* t : {"14:36:58.001", "14:36:59.001"}) {
            setClock(QString::fromLatin1(t));
            QVERIFY(!tick());
            QVERIFY(!early->seen);
        }
        setClock(QStringLiteral("14:37:00.001"));
        QVERIFY(tick());
        QTRY_VERIFY(early->seen);
        QCOMPARE(early->text, QStringLiteral("Film \"%1\" ne može da se pusti: format fajla nije prepoznat.").arg(bad));
    }

    // The whole path on the real timer: choose, set, confirm, and the film
    // is on screen just after the minute turns.
    void aRealFilmStartsAtTheMinute()
    {
        OffsetClock offset;
        const QDateTime real = QDateTime::currentDateTime();
        // The clock shows 14:36:52 now: time enough to choose and confirm
        // before the minute, even in a sanitizer build on a busy machine.
        offset.offsetMsecs = real.msecsTo(QDateTime(real.date(), QTime(14, 36, 52)));
        ::setClock(&offset);
        Form1->film.clear();
        chooseFilm(film);
        click(Form1->Button2);
        QCOMPARE(Form2->satSpin->readValue(), 14);
        Form2->minutSpin->setValue(37);
        dismissNextMessage();
        click(Form2->Button1);
        QCOMPARE(Form2->minut, 37);

        QDateTime firstFrame;
        connect(Form1->plejer, &MediaPlayer::frameDrawn, this, [&] {
            if (firstFrame.isNull())
                firstFrame = offset.now();
        });
        // Every tick's reading; the one that fires is the first inside the
        // minute, however late a loaded machine runs it.
        QList<QDateTime> readings;
        connect(Form1->Timer1, &QTimer::timeout, this, [&] { readings << offset.now(); });
        QTRY_VERIFY(!Form1->isArmed());
        QTRY_VERIFY(Form1->plejer->framesDrawn() > 5);
        QVERIFY(Form1->plejer->isPlaying());
        const QDateTime minute(real.date(), QTime(14, 37));
        // (A loaded machine may have taken the whole wait to confirm: then
        // the first tick is the one.)
        QVERIFY(!readings.isEmpty());
        QVERIFY(readings.constLast() >= minute);
        for (qsizetype i = 0; i + 1 < readings.size(); ++i)
            QVERIFY(readings[i] < minute);
        QVERIFY(firstFrame >= minute);
        // How soon after the minute is the machine's; bench/bench_minute
        // measures it.
        qInfo("first frame %lld ms after 14:37:00", minute.msecsTo(firstFrame));
    }
};

int main(int argc, char** argv)
{
    // Local time as in Serbia, with its daylight-saving changes.
    qputenv("TZ", "Europe/Belgrade");
    tzset();
    Application app(argc, argv);
    SchedulerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scheduler.moc"
