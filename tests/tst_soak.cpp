// A day of ticks through the injected clock, with a film confirmed and
// played every two hours: every confirmed time plays, and once the player
// has warmed up (its threads' memory pools filled) memory and open file
// descriptors stay flat.

#include "support.h"

#include "player/MediaPlayer.h"

#include <QDir>
#include <QFile>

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
qsizetype openDescriptors() { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(); }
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
        QList<qint64> rssAfterFilm;
        qsizetype fdsAfterFirst = 0;
        for (int second = 0; second < 24 * 3600; ++second) {
            const QTime t = fakeClock.time.time();
            // Every two hours, at hh:00:30, a time two minutes ahead.
            if (t.minute() == 0 && t.second() == 30 && t.hour() % 2 == 1) {
                const QTime at = t.addSecs(120);
                confirmTime(at.hour(), at.minute());
                ++confirmed;
            }
            const bool armed = Form1->isArmed();
            deliverTick();
            if (armed && !Form1->isArmed()) {
                ++played;
                QTRY_VERIFY_WITH_TIMEOUT(Form1->plejer->framesDrawn() > 0 && Form1->plejer->isPlaying(), 10000);
                QCOMPARE(Form1->plejer->URL(), film);
                // Let it play a little, then stop, as a user might.
                QTest::qWait(200);
                Form1->plejer->close();
                QTest::qWait(600);
                rssAfterFilm << residentKiB();
                if (played == 1)
                    fdsAfterFirst = openDescriptors();
            }
            if (second % 600 == 0)
                QCoreApplication::processEvents();
            fakeClock.time = fakeClock.time.addSecs(1);
        }
        QCoreApplication::processEvents();
        const qsizetype fds = openDescriptors();
        QStringList figures;
        for (qint64 kib : rssAfterFilm)
            figures << QString::number(kib / 1024.0, 'f', 1);
        qInfo("confirmed %d, played %d; RSS after each film (MiB): %s; open descriptors %lld after the first, %lld at the end",
              confirmed, played, qPrintable(figures.join(QLatin1Char(' '))), qlonglong(fdsAfterFirst), qlonglong(fds));
        QCOMPARE(played, confirmed);
        QCOMPARE(confirmed, 12);
        QVERIFY(fds <= fdsAfterFirst);
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer keeps freed memory in quarantine; memory is judged in the release build");
#endif
        // Flat once warm: a pool filled once shows as one step, a leak as
        // growth from film to film.
        QList<qint64> growth;
        for (qsizetype i = 3; i < rssAfterFilm.size(); ++i)
            growth << rssAfterFilm[i] - rssAfterFilm[i - 1];
        std::sort(growth.begin(), growth.end());
        QVERIFY2(growth[growth.size() / 2] < 256, "memory grows with every film");
        // The player's pools fill in steps of about 10 MiB, up to three of
        // them in a day, early or late; a leak keeps on growing, in every
        // film or in many.
        QVERIFY2(rssAfterFilm.back() - rssAfterFilm[2] < 32 * 1024, "memory grows over a day");
        const auto steps = std::count_if(growth.cbegin(), growth.cend(), [](qint64 kib) { return kib > 1024; });
        QVERIFY2(steps <= 3, "memory grows in many films");
    }
};

PUSTIFILM_TEST_MAIN(SoakTest)
#include "tst_soak.moc"
