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

    // Arms at the given phase of a second and watches three ticks: the
    // first within a second, each early in its second, one a second.
    // Returns what was wrong, or nothing.
    QString ticksAfterArmingAt(int phase)
    {
        OffsetClock offset;
        const QDateTime real = QDateTime::currentDateTime();
        offset.offsetMsecs = (phase - real.time().msec() + 1000) % 1000;
        ::setClock(&offset);
        const QTime later = offset.now().time().addSecs(2 * 3600);
        Form2->sat = later.hour();
        Form2->minut = later.minute();
        QList<QDateTime> ticks;
        const auto watching = connect(Form1->Timer1, &QTimer::timeout, this, [&] { ticks << localClock().now(); });
        const QDateTime armedAt = offset.now();
        Form1->armScheduler();
        const bool enough = QTest::qWaitFor([&] { return ticks.size() >= 3; }, 6000);
        disconnect(watching);
        Form1->Timer1->stop();
        ::setClock(&clock);
        if (!enough)
            return QStringLiteral("%1 ticks in 6 s").arg(ticks.size());
        // Early in each second, whatever a loaded machine adds; never mid-second.
#if defined(__SANITIZE_ADDRESS__)
        constexpr int late = 600;
#else
        constexpr int late = 250;
#endif
        const auto at = [](const QDateTime& t) { return t.toString(QStringLiteral("hh:mm:ss.zzz")); };
        if (armedAt.msecsTo(ticks[0]) > 1000 + late)
            return QStringLiteral("armed at %1, first tick at %2").arg(at(armedAt), at(ticks[0]));
        for (qsizetype i = 0; i < ticks.size(); ++i) {
            if (ticks[i].time().msec() >= late)
                return QStringLiteral("a tick at %1").arg(at(ticks[i]));
            if (i > 0 && ticks[i].toSecsSinceEpoch() - ticks[i - 1].toSecsSinceEpoch() != 1)
                return QStringLiteral("ticks at %1 and %2").arg(at(ticks[i - 1]), at(ticks[i]));
        }
        return {};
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

    // A script per row: "confirm CLOCK HH:MM" confirms a time with the clock
    // at CLOCK; "tick CLOCK -" must not fire, "tick CLOCK F" must fire.
    void schedule_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("the set minute fires once, on its first tick")
            << "confirm 14:36:30.000 14:37; tick 14:36:59.999 -; tick 14:37:00.001 F; tick 14:37:01.001 -; tick 14:37:59.000 -";
        QTest::newRow("hour matches, minute does not")
            << "confirm 14:30:00.000 14:37; tick 14:36:00.000 -; tick 14:38:00.000 -; tick 15:37:00.000 -";
        QTest::newRow("a time earlier than now plays when the clock next shows it")
            << "confirm 14:40:00.000 14:37; tick 14:41:00.000 -; tick 23:59:59.000 -; tick 00:00:00.000 -; tick 14:36:59.000 -; tick 14:37:00.000 F";
        QTest::newRow("the current minute plays on the next tick")
            << "confirm 14:37:20.000 14:37; tick 14:37:21.000 F";
        QTest::newRow("nothing confirmed: 00:00 does not fire, a later time plays")
            << "tick 00:00:00.000 -; tick 00:00:01.000 -; confirm 00:00:30.000 00:01; tick 00:01:00.000 F";
        QTest::newRow("confirming again after firing plays again")
            << "confirm 14:36:00.000 14:37; tick 14:37:00.000 F; tick 14:37:01.000 -; confirm 14:37:10.000 14:38; tick 14:38:00.000 F";
        QTest::newRow("confirming again before firing replaces the time")
            << "confirm 14:30:00.000 14:37; confirm 14:31:00.000 14:40; tick 14:37:00.000 -; tick 14:40:00.000 F";
        QTest::newRow("clock jumps back before the set minute")
            << "confirm 14:30:00.000 14:37; tick 14:38:00.000 -; tick 14:36:00.000 -; tick 14:37:00.000 F";
        QTest::newRow("clock jumps forward past the set minute")
            << "confirm 14:30:00.000 14:37; tick 14:31:00.000 -; tick 16:00:00.000 -; tick 14:37:00.000 F";
        QTest::newRow("0:00 confirmed plays at midnight")
            << "confirm 23:59:00.000 00:00; tick 23:59:59.999 -; tick 00:00:00.001 F";
    }
    void schedule()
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
        QTRY_VERIFY_WITH_TIMEOUT(Form1->plejer->framesDrawn() > 0, 10000);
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
        QVERIFY(!tick());
        QTest::qWait(50);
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

    // While the confirmation message is open the stored time is still the
    // old one, and a tick compares against it.
    void aTickInsideTheConfirmationMessageUsesTheOldTime()
    {
        confirm(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        setClock(QStringLiteral("14:36:50.000"));
        click(Form1->Button2);
        Form2->minutSpin->setValue(50);
        bool firedInside = false;
        onNextModal<QMessageBox>([&](QMessageBox* box) {
            setClock(QStringLiteral("14:37:00.000"));
            firedInside = tick();
            box->button(QMessageBox::Ok)->click();
        });
        click(Form2->Button1);
        QVERIFY(firedInside);
        QCOMPARE(Form2->minut, 50);
        // The new confirmation arms again, for 14:50.
        QVERIFY(Form1->isArmed());
        setClock(QStringLiteral("14:50:00.000"));
        QVERIFY(tick());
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

    // Each tick reads a clock that has just turned its second, whatever
    // the phase of the second when the time was confirmed.
    void ticksLandJustAfterEachWholeSecond_data()
    {
        QTest::addColumn<int>("phase");
        QTest::newRow("armed on the second") << 0;
        QTest::newRow("armed mid second") << 500;
        QTest::newRow("armed at the end of a second") << 990;
    }
    void ticksLandJustAfterEachWholeSecond()
    {
        QFETCH(int, phase);
        // A loaded machine can hold the whole process up for a second; that
        // spoils one try, while a fault in the timing spoils every one.
        QString fault;
        for (int attempt = 0; attempt < 3; ++attempt) {
            fault = ticksAfterArmingAt(phase);
            if (fault.isEmpty())
                return;
            qInfo("try %d: %s", attempt + 1, qPrintable(fault));
        }
        QFAIL(qPrintable(fault));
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
        // Ready within the three seconds it has, however loaded the machine,
        // and still unseen a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(Form1->plejer->videoView()->holdsFrame(), 3000);
        QTest::qWait(200);
        QCOMPARE(Form1->plejer->framesDrawn(), 0);
        QVERIFY(!Form1->plejer->isPlaying());
        setClock(QStringLiteral("14:37:00.001"));
        QVERIFY(tick());
        QVERIFY(Form1->plejer->framesDrawn() > 0 || QTest::qWaitFor([&] { return Form1->plejer->framesDrawn() > 0; }, 50));
        QVERIFY(Form1->plejer->isPlaying());
        QTRY_VERIFY(Form1->plejer->position() > 0.2);
    }

    // Readings that carry their offset from UTC, as the system clock's do:
    // three seconds before the spring change the minute just after it, 03:00,
    // is the one due.
    void theFilmIsPreparedJustBeforeTheClockSpringsForward()
    {
        const auto reading = [](int h, int m, int s) {
            const QDateTime utc(QDate(2026, 3, 29), QTime(h, m, s, 1), QTimeZone::utc());
            return utc.toOffsetFromUtc(utc.toLocalTime().offsetFromUtc());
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
        QTest::qWait(300);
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
        QTest::qWait(700);
        QVERIFY(!early->seen);
        setClock(QStringLiteral("14:37:00.001"));
        QVERIFY(tick());
        QTRY_VERIFY_WITH_TIMEOUT(early->seen, 10000);
        QCOMPARE(early->text, QStringLiteral("Film \"%1\" ne može da se pusti: format fajla nije prepoznat.").arg(bad));
    }

    // The whole path on the real timer: choose, set, confirm, and the film
    // is on screen just after the minute turns.
    void aRealFilmStartsAtTheMinute()
    {
        OffsetClock offset;
        const QDateTime real = QDateTime::currentDateTime();
        // The clock shows 14:36:58.2 now.
        offset.offsetMsecs = real.msecsTo(QDateTime(real.date(), QTime(14, 36, 58, 200)));
        ::setClock(&offset);
        Form1->film.clear();
        chooseFilm(film);
        click(Form1->Button2);
        QCOMPARE(Form2->satSpin->readValue(), 14);
        QCOMPARE(Form2->minutSpin->readValue(), 36);
        Form2->minutSpin->setValue(37);
        dismissNextMessage();
        click(Form2->Button1);
        QVERIFY(Form1->isArmed());

        QDateTime firstFrame;
        connect(Form1->plejer, &MediaPlayer::frameDrawn, this, [&] {
            if (firstFrame.isNull())
                firstFrame = offset.now();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->isArmed(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(Form1->plejer->framesDrawn() > 5, 10000);
        QVERIFY(Form1->plejer->isPlaying());
        const qint64 delay = QDateTime(real.date(), QTime(14, 37)).msecsTo(firstFrame);
        qInfo("first frame %lld ms after 14:37:00", delay);
        QVERIFY(delay >= 0);
        QVERIFY(delay < 1000);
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
