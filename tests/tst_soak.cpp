// A day of ticks through the injected clock, with a film confirmed and
// played every two hours: every confirmed time plays, and once the player
// has warmed up the memory in use, the threads and the open file
// descriptors stay flat.

#include "support.h"
#include "support/Storage.h"

#include "player/MediaPlayer.h"
#include "player/MpvCore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThreadPool>

#include <malloc.h>

#include <algorithm>

namespace {
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
// What the program's allocations hold, in every arena and mapped apart;
// not what the allocator keeps free for the next film.
qint64 heapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}
qsizetype entriesIn(const char* folder) { return QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(); }
qsizetype openDescriptors() { return entriesIn("/proc/self/fd"); }
qsizetype threads() { return entriesIn("/proc/self/task"); }
// The player's video output runs on a thread of its own, which holds the
// last frames until the player, idle, closes it.
bool videoOutputClosed()
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::NoDotAndDotDot | QDir::Dirs);
    return std::none_of(tasks.cbegin(), tasks.cend(), [](const QString& task) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        return name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "mpv/vo";
    });
}
}

class SoakTest : public FormsFixture {
    Q_OBJECT
private slots:
    void aDayOfTicks()
    {
        const QString film = QStringLiteral(TEST_MEDIA_DIR "/clip.avi");
        chooseFilm(film);
        fakeClock.time = QDateTime(QDate(2026, 12, 22), QTime(0, 0, 0, 1));
        int played = 0, confirmed = 0;
        QList<qint64> rssAfterFilm, heapAfterFilm;
        qsizetype fdsAfterFirst = 0, threadsAfterFirst = 0;
        MediaPlayer* player = Form1->plejer;
        for (int second = 0; second < 24 * 3600; ++second) {
            const QTime t = fakeClock.time.time();
            // Every two hours, at hh:00:30, a time two minutes ahead.
            if (t.minute() == 0 && t.second() == 30 && t.hour() % 2 == 1) {
                const QTime at = t.addSecs(120);
                confirmTime(at.hour(), at.minute());
                ++confirmed;
            }
            const bool armed = Form1->isArmed();
            const int framesBefore = player->framesDrawn();
            // Only while armed: the day has 86400 ticks.
            const auto ended = armed ? std::make_unique<QSignalSpy>(playerPart<MpvCore>(player), &MpvCore::fileEnded) : nullptr;
            deliverTick();
            if (armed && !Form1->isArmed()) {
                ++played;
                QCOMPARE(player->URL(), film);
                QTRY_VERIFY(player->framesDrawn() > framesBefore);
                // Let it play a fifth of a second of its own time (or to its
                // end, should a loaded machine get there first), then stop,
                // as a user might.
                QTRY_VERIFY(player->position() >= 0.2 || !ended->isEmpty());
                player->close();
                // The player is done with the film once it says the film
                // has ended (its decoders and files are closed by then) and
                // has closed its video output.
                QTRY_VERIFY(!ended->isEmpty());
                QTRY_VERIFY(videoOutputClosed());
                rssAfterFilm << residentKiB();
                heapAfterFilm << heapInUseKiB();
                if (played == 1) {
                    // The storage's workers done and gone, as at the end.
                    QVERIFY(Storage::threads()->waitForDone(guardMsecs));
                    QVERIFY(QThreadPool::globalInstance()->waitForDone(guardMsecs));
                    fdsAfterFirst = openDescriptors();
                    threadsAfterFirst = threads();
                }
            }
            if (second % 600 == 0)
                QCoreApplication::processEvents();
            fakeClock.time = fakeClock.time.addSecs(1);
        }
        QCoreApplication::processEvents();
        // A check of the film's storage still under way holds its file and
        // its worker; the pool lets its workers go once all are done.
        QVERIFY(Storage::threads()->waitForDone(guardMsecs));
        // And the player's own work off the window's thread.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(guardMsecs));
        // The player's own threads of the last film end a moment after it
        // says it has ended, later on a busy machine: one that stays is one
        // more for each film.
        const bool settled = QTest::qWaitFor([&] { return threads() <= threadsAfterFirst && openDescriptors() <= fdsAfterFirst; }, guardMsecs);
        Q_UNUSED(settled) // judged below, with the figures said first
        const qsizetype fds = openDescriptors();
        const qsizetype threadsAtEnd = threads();
        const auto mib = [](const QList<qint64>& kib) {
            QStringList figures;
            for (qint64 k : kib)
                figures << QString::number(k / 1024.0, 'f', 2);
            return figures.join(QLatin1Char(' '));
        };
        qInfo("confirmed %d, played %d; after each film (MiB), resident: %s; heap in use: %s; open descriptors %lld "
              "after the first, %lld at the end; threads %lld and %lld",
              confirmed, played, qPrintable(mib(rssAfterFilm)), qPrintable(mib(heapAfterFilm)), qlonglong(fdsAfterFirst),
              qlonglong(fds), qlonglong(threadsAfterFirst), qlonglong(threadsAtEnd));
        QCOMPARE(played, confirmed);
        QCOMPARE(confirmed, 12);
        QVERIFY(fds <= fdsAfterFirst);
        QVERIFY(threadsAtEnd <= threadsAfterFirst);
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer keeps freed memory in quarantine; memory is judged in the release build");
#endif
        // Judged by the heap in use, not by the resident size: the
        // allocator keeps a film's freed buffers for the next one, in steps
        // of about 10 MiB that come and go with which thread freed last
        // (any film of the day, more often on a loaded machine), and the
        // top of a thread's arena is not given back even by malloc_trim().
        // What a leak holds stays in use, and raises the floor film after
        // film; what a busy machine leaves in flight at one film's end (up
        // to 600 KiB seen) only lifts that film. So the lowest of the last
        // three films against the lowest of the first three once warm: a
        // leak of 150 KiB a film shows as a megabyte.
        const auto lowest = [&](qsizetype from) {
            return *std::min_element(heapAfterFilm.begin() + from, heapAfterFilm.begin() + from + 3);
        };
        const qint64 grown = lowest(heapAfterFilm.size() - 3) - lowest(2);
        QVERIFY2(grown < 1024, qPrintable(QStringLiteral("memory in use grows %1 KiB over a day").arg(grown)));
    }
};

PUSTIFILM_TEST_MAIN(SoakTest)
#include "tst_soak.moc"
