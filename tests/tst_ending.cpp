// A film that is to end at the minute, through the real windows and player
// against a clock of the test's own: it starts its length before the
// minute, or at once at the place that still ends it there, and its
// frames, read from the X server, keep to the clock to the last one, on
// the minute.

#include "numbered.h"
#include "support.h"

#include "windows/ArmedPanel.h"
#include "player/MediaPlayer.h"
#include "player/VideoView.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

namespace {

constexpr int fps = 25;
constexpr int lengthSecs = 90;
constexpr int lastFrame = lengthSecs * fps - 1;
// How many frames the screen may be off the clock: one, as a viewer would
// see it; and how long the hold has to put a joined film on its frame. A
// sanitizer build on a loaded machine starts a film some frames late and
// seeks slowly: there the rows show that the film keeps to the clock's
// second, and the release build that it keeps to its frame.
#if defined(__SANITIZE_ADDRESS__)
constexpr int slack = 12;
constexpr int settleMsecs = 8000;
#else
constexpr int slack = 1;
constexpr int settleMsecs = 3000;
#endif
// How close to the minute the clock jumps: time to settle, and some to judge.
constexpr int jumpSecs = settleMsecs / 1000 + 4;

} // namespace

class EndingTest : public FormsFixture {
    Q_OBJECT
    QTemporaryDir dir;
    QString film;
    OffsetClock offset;
    // The minute the film is to end at, on the test's clock.
    QDateTime minute;

    // Milliseconds since the film's first frame was due, by the clock.
    qint64 filmMsecs() const { return minute.addSecs(-lengthSecs).msecsTo(offset.now()); }
    QRect pictureArea() const
    {
        const VideoView* view = playerPart<VideoView>(Form1->plejer);
        return QRect(view->mapToGlobal(QPoint()), view->size());
    }
    // The clock moved so that the minute is secs away.
    void minuteIn(int secs) { offset.offsetMsecs += offset.now().msecsTo(minute.addSecs(-secs)); }
    // Reads the screen until the film is on it and a frame number shows.
    numbered::Reading firstFrameSeen(int& number)
    {
        numbered::Reading reading;
        number = -1;
        // The number stays -1 where nothing comes: said by the caller.
        (void)QTest::qWaitFor([&] {
            reading = numbered::readAgainst([this] { return filmMsecs(); }, pictureArea());
            number = numbered::frameIn(reading.screen, reading.screen.rect());
            return number >= 0;
        }, guardMsecs);
        return reading;
    }
    // Reads the screen for msecs of the clock: the frames farthest off it.
    // How far the film is off the clock over msecs of its time, by the
    // middle of its readings: a moment the loaded machine starves the
    // player shows in one reading, and the hold takes it up at its pace.
    qint64 offOver(qint64 msecs)
    {
        QList<qint64> offs;
        const qint64 until = filmMsecs() + msecs;
        while (filmMsecs() < until) {
            const numbered::Reading r = numbered::readAgainst([this] { return filmMsecs(); }, pictureArea());
            const int number = numbered::frameIn(r.screen, r.screen.rect());
            if (number >= 0)
                offs << r.framesOff(number, fps);
            QCoreApplication::processEvents();
        }
        return middle(offs);
    }
    static qint64 middle(QList<qint64> offs)
    {
        if (offs.isEmpty())
            return std::numeric_limits<int>::max();
        std::nth_element(offs.begin(), offs.begin() + offs.size() / 2, offs.end());
        return offs.at(offs.size() / 2);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        film = dir.filePath(QStringLiteral("ninety.mkv"));
        QVERIFY(numbered::makeFilm(film, lengthSecs, fps));
    }

    void endsOnTheMinute_data()
    {
        QTest::addColumn<int>("armedBefore");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("startsAt");
        QTest::newRow("armed before its start: it starts 90 s before the minute")
            << 95 << "Počinje u 19:58:30, kraj:" << 0;
        QTest::newRow("armed 30 s before the minute: it starts at once at 60 s") << 30 << "" << 60;
    }
    void endsOnTheMinute()
    {
        QFETCH(int, armedBefore);
        QFETCH(QString, caption);
        QFETCH(int, startsAt);
        // Held to the clock, as every showing is.
        qunsetenv("PUSTIFILM_CLOCK_HOLD");
        const QDateTime real = QDateTime::currentDateTime();
        minute = QDateTime(real.date(), QTime(20, 0));
        offset.offsetMsecs = real.msecsTo(minute.addSecs(-armedBefore));
        ::setClock(&offset);
        Form1->film.clear();
        chooseFilm(film);
        QCOMPARE(Form1->film, film);
        QVERIFY(confirmTime(20, 0).contains(QStringLiteral("20:00")));
        click(Form1->armedPanel()->endBox());
        QVERIFY(Form1->armedPanel()->endBox()->isChecked());
        if (!caption.isEmpty()) {
            QTRY_VERIFY2(Form1->armedPanel()->lines().contains(caption),
                         qPrintable(Form1->armedPanel()->lines().join(QLatin1String(" | "))));
            QVERIFY(!Form1->plejer->isFilmOnScreen());
        }

        // No box over the picture, then the film's first frame as seen.
        QTRY_VERIFY(Form1->plejer->isFilmOnScreen());
        QVERIFY(!QApplication::activeModalWidget());
        int number = -1;
        const numbered::Reading first = firstFrameSeen(number);
        QVERIFY2(number >= 0, "no frame of the film on screen");
        // A start on time shows frame 0 within a frame of its instant; a
        // join opens the film first, and is put on its place by the clock.
        if (startsAt == 0)
            QVERIFY2(first.framesOff(number, fps, slack) == 0,
                     qPrintable(QStringLiteral("frame %1 at %2 ms").arg(number).arg(first.beforeMsecs)));
        else
            QVERIFY2(number >= startsAt * fps - fps && number <= startsAt * fps + 2 * fps, qPrintable(QString::number(number)));
        if (startsAt > 0) {
            // Its first look puts it on the clock's place.
            const qint64 settled = first.afterMsecs + settleMsecs;
            QVERIFY(QTest::qWaitFor([&] { return filmMsecs() > settled; }, guardMsecs));
        }
        const qint64 early = offOver(2000);
        QVERIFY2(std::abs(early) <= slack, qPrintable(QStringLiteral("%1 frames off the clock").arg(early)));

        // Close to the end without waiting for it: the clock jumps on, and
        // the film follows it.
        minuteIn(jumpSecs);
        QList<qint64> offs;
        int lastSeen = -1;
        qint64 lastSeenAt = 0;
        const bool ended = QTest::qWaitFor([&] {
            const numbered::Reading r = numbered::readAgainst([this] { return filmMsecs(); }, pictureArea());
            const int n = numbered::frameIn(r.screen, r.screen.rect());
            if (n >= 0) {
                // Judged once the film has had its time to follow the clock.
                if (r.beforeMsecs > (lengthSecs - jumpSecs) * 1000 + settleMsecs)
                    offs << r.framesOff(n, fps);
                lastSeen = n;
                lastSeenAt = r.afterMsecs;
            }
            return n < 0 && lastSeen >= 0 && !Form1->plejer->isFilmOnScreen();
        }, guardMsecs);
        QVERIFY2(ended, "the film did not end");
        const qint64 off = middle(offs);
        QVERIFY2(std::abs(off) <= slack, qPrintable(QStringLiteral("%1 frames off the clock").arg(off)));
        // Its last frame, on screen up to the minute.
        QCOMPARE(lastSeen, lastFrame);
        QVERIFY2(std::abs(lastSeenAt - lengthSecs * 1000) <= (slack + 1) * 1000 / fps,
                 qPrintable(QStringLiteral("last frame seen %1 ms from the minute").arg(lastSeenAt - lengthSecs * 1000)));
    }
};

PUSTIFILM_TEST_MAIN(EndingTest)
#include "tst_ending.moc"
