// Every bad film or path, chosen and played through the real program, ends
// in playback or in one error box that names the file and what is wrong;
// the program stays usable afterwards.

#include "support.h"

#include "parts.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// TEST_MEDIA_DIR is joined to the name at compile time. Both media files are only read or copied;
// a row that needs a damaged or renamed film works on its own file in the temporary directory.
const QString clip = QStringLiteral(TEST_MEDIA_DIR "/clip.avi");
const QString tone = QStringLiteral(TEST_MEDIA_DIR "/tone.mp3");
}

class BadFilmsTest : public FormsFixture {
    Q_OBJECT
    QTemporaryDir dir;
    // Nothing here takes a connection off this server, so one attempt stays pending and would also
    // fail the list rows that run after it.
    QTcpServer listener;
    // Minute of hour 10 reached by the last tick, never reset, so the clock only moves forward.
    // Each badFilm row uses two minutes and the last test two more: 28 rows give 56 + 2 = 58, so
    // the final tick is at 10:58. minute + 1 has to stay below 60 when rows are added.
    int minute = 0;

    // Confirms the next minute, then lets the scheduler fire at it; what
    // the tick may show is driven by what the caller set up in between.
    void confirmNextMinute()
    {
        // Half a minute before the target, so the confirmed time is still ahead: with minute at 0
        // the clock shows 10:00:30 and 10:01 is confirmed.
        fakeClock.set(10, minute, 30);
        confirmTime(10, minute + 1);
    }
    void tickIntoTheMinute()
    {
        // Must follow confirmNextMinute with no other tick between, because both work out the same
        // minute + 1. The increment then makes this minute the base of the next round.
        fakeClock.set(10, minute + 1, 0, 1);
        ++minute;
        deliverTick();
    }

    // Replaces a file of the same name. Gives an empty string if it cannot be opened, which
    // badFilm turns into a failure; the data is flushed when f goes out of scope, before the
    // caller uses the path.
    QString write(const QString& name, const QByteArray& content)
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(content);
        return f.fileName();
    }

    // Creates missing parent folders and removes an older copy first, since QFile::copy refuses to
    // overwrite. A failed copy gives an empty string.
    QString copyOf(const QString& source, const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        return QFile::copy(source, path) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Stands for any address a film list could point the player to.
        QVERIFY(listener.listen(QHostAddress::LocalHost));
    }

    void badFilm_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expect");
        QTest::addColumn<bool>("viaDialog");
        const QString notFound = QStringLiteral("error:fajl ne postoji");
        const QString unknown = QStringLiteral("error:format fajla nije prepoznat");
        QTest::newRow("missing file") << "missing" << notFound << true;
        QTest::newRow("deleted after it was chosen") << "deleted" << notFound << true;
        QTest::newRow("renamed after it was chosen") << "renamed" << notFound << true;
        QTest::newRow("empty file") << "empty" << "error:fajl je prazan" << true;
        QTest::newRow("random bytes named .avi") << "random" << unknown << true;
        QTest::newRow("text named .mpeg") << "text" << unknown << true;
        QTest::newRow("truncated real video") << "truncated" << "plays or error" << true;
        QTest::newRow("real video, wrong extension") << "wrongext" << "plays" << true;
        QTest::newRow("audio only: plays, no picture") << "audio" << "sound" << true;
        QTest::newRow("directory") << "directory" << "error:to je fascikla, a ne fajl" << false;
        QTest::newRow("FIFO with no writer") << "fifo" << "error:to nije običan fajl" << true;
        QTest::newRow("character device") << "/dev/zero" << "error:to nije običan fajl" << true;
        QTest::newRow("m3u list with a URL and a local path") << "m3u" << "nothing else" << true;
        QTest::newRow("HLS list") << "hls" << "nothing else" << true;
        QTest::newRow("EDL list") << "edl" << "nothing else" << true;
        for (const char* name : {"film sa razmacima.avi", "-počinje crtom.avi", "taraba #1.avi", "procenat %20 %s %n.avi",
                                 "dve:tačke.avi", "Ћирилица филм.avi", "čćđšž ČĆĐŠŽ.avi", "emodži 🎬🍿.avi"})
            QTest::newRow(name) << QStringLiteral("name:") + QString::fromUtf8(name) << "plays" << true;
        // The dialog reads quotes typed in its name field as a list of
        // names; such a file is picked in the list instead.
        QTest::newRow("quotes, picked in the list") << "pick:navodnici \"film\" i 'film'.avi" << "plays" << true;
        // The dialog would tidy "//" away; the player must get it as it is.
        QTest::newRow("://") << "name:proto:/" << "plays" << false;
        QTest::newRow("newline in the name") << "name:novi\nred.avi" << "plays" << false;
        QTest::newRow("4000-character path") << "long" << "plays" << true;
        QTest::newRow("no read permission") << "unreadable" << "error:nema dozvole za čitanje" << true;
    }
    void badFilm()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expect);
        QFETCH(bool, viaDialog);
        const QString url = QStringLiteral("http://127.0.0.1:%1/film.mp4").arg(listener.serverPort());
        QString path;
        if (kind == QLatin1String("missing"))
            path = dir.filePath(QStringLiteral("nema_ga.avi"));
        else if (kind == QLatin1String("deleted") || kind == QLatin1String("renamed"))
            path = copyOf(clip, dir.filePath(kind + QStringLiteral(".avi")));
        else if (kind == QLatin1String("empty"))
            path = write(QStringLiteral("prazan.avi"), "");
        else if (kind == QLatin1String("random")) {
            QByteArray noise(100000, Qt::Uninitialized);
            QRandomGenerator rng(11);
            for (char& c : noise)
                c = char(rng.bounded(256));
            path = write(QStringLiteral("sum.avi"), noise);
        } else if (kind == QLatin1String("text")) {
            path = write(QStringLiteral("tekst.mpeg"), "ovo nije film\n");
        } else if (kind == QLatin1String("truncated")) {
            QFile f(clip);
            f.open(QIODevice::ReadOnly);
            path = write(QStringLiteral("odsecen.avi"), f.read(f.size() / 3));
        } else if (kind == QLatin1String("wrongext"))
            path = copyOf(clip, dir.filePath(QStringLiteral("film.txt")));
        else if (kind == QLatin1String("audio"))
            path = copyOf(tone, dir.filePath(QStringLiteral("zvuk.avi")));
        else if (kind == QLatin1String("directory")) {
            path = dir.filePath(QStringLiteral("fascikla.avi"));
            QDir().mkpath(path);
        } else if (kind == QLatin1String("fifo")) {
            path = dir.filePath(QStringLiteral("cev.avi"));
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind.startsWith(QLatin1Char('/')))
            path = kind;
        else if (kind == QLatin1String("m3u"))
            path = write(QStringLiteral("lista.avi"), ("#EXTM3U\n#EXTINF:3,film\n" + url + "\n#EXTINF:3,klip\n" + clip + "\n").toUtf8());
        else if (kind == QLatin1String("hls"))
            path = write(QStringLiteral("hls.avi"),
                         ("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXTINF:3.0,\n" + url + "\n#EXTINF:3.0,\n" +
                          QUrl::fromLocalFile(clip).toString() + "\n#EXT-X-ENDLIST\n").toUtf8());
        else if (kind == QLatin1String("edl"))
            path = write(QStringLiteral("edl.avi"), ("# mpv EDL v0\n" + clip + ",0,2\n" + url + ",0,2\n").toUtf8());
        else if (kind.startsWith(QLatin1String("pick:")))
            path = copyOf(clip, dir.filePath(kind.mid(5)));
        else if (kind.startsWith(QLatin1String("name:")))
            path = copyOf(clip, dir.filePath(kind.mid(5)) + (kind.endsWith(QLatin1Char('/')) ? QStringLiteral("/film.avi") : QString()));
        else if (kind == QLatin1String("long")) {
            QString deep = dir.path();
            // ASCII, so the 4000 characters stay within the system's 4096 bytes.
            while (deep.size() < 3991)
                deep += QStringLiteral("/duboka_fascikla");
            path = copyOf(clip, deep + QStringLiteral("/film.avi"));
            QVERIFY(path.size() >= 4000);
        } else if (kind == QLatin1String("unreadable")) {
            if (::geteuid() == 0)
                QSKIP("root reads every file");
            path = copyOf(clip, dir.filePath(QStringLiteral("zakljucan.avi")));
            QFile::setPermissions(path, QFileDevice::WriteOwner);
        }
        QVERIFY(!path.isEmpty());

        if (viaDialog && kind.startsWith(QLatin1String("pick:")))
            pickFilm(path);
        else if (viaDialog)
            chooseFilm(path);
        else
            Form1->film = path;
        QCOMPARE(Form1->film, path);
        if (kind == QLatin1String("deleted"))
            QVERIFY(QFile::remove(path));
        if (kind == QLatin1String("renamed"))
            QVERIFY(QFile::rename(path, path + QStringLiteral(".staro")));

        confirmNextMinute();
        // Error boxes only: the confirmations pass.
        auto error = dismissNextError();
        // Frames of this film, whatever the player plays under its name.
        int framesOfIt = 0;
        QObject counting;
        connect(Form1->plejer, &MediaPlayer::frameDrawn, &counting, [&] { framesOfIt += Form1->plejer->URL() == path; });
        tickIntoTheMinute();
        if (expect.startsWith(QLatin1String("error:"))) {
            QTRY_VERIFY(error->seen);
            QCOMPARE(error->icon, QMessageBox::Critical);
            QCOMPARE(error->text, QStringLiteral("Film \"%1\" ne može da se pusti: %2.").arg(path, expect.mid(6)));
        } else if (expect == QLatin1String("plays")) {
            QTRY_VERIFY(Form1->plejer->framesDrawn() > 3);
            QVERIFY(!error->seen);
        } else if (expect == QLatin1String("sound")) {
            QTRY_VERIFY(Form1->plejer->position() > 0.2);
            QVERIFY(!error->seen);
        } else if (expect == QLatin1String("plays or error")) {
            QTRY_VERIFY(error->seen || Form1->plejer->framesDrawn() > 0);
        } else if (expect == QLatin1String("nothing else")) {
            QTRY_VERIFY(error->seen);
        }
        // One error box at most, never a second for the same film.
        auto second = dismissNextError();

        // The program goes on: the main window takes input, and a good film
        // with a new time plays.
        QVERIFY(Form1->isEnabled());
        chooseFilm(clip);
        const int before = Form1->plejer->framesDrawn();
        confirmNextMinute();
        tickIntoTheMinute();
        QTRY_VERIFY(Form1->plejer->framesDrawn() > before + 3);
        QCOMPARE(Form1->plejer->URL(), clip);
        // All the player says of the bad film, and all it does with it,
        // comes before the next film's frames.
        const bool errorExpected = expect.startsWith(QLatin1String("error:")) || expect == QLatin1String("nothing else");
        QCOMPARE(error->seen, errorExpected || (expect == QLatin1String("plays or error") && error->seen));
        QVERIFY2(!second->seen, qPrintable(second->text));
        if (expect == QLatin1String("nothing else")) {
            // Whatever the player makes of the list, it opens nothing it
            // names: no frame of it, no connection to the address.
            QCOMPARE(framesOfIt, 0);
            QVERIFY(!listener.hasPendingConnections());
            QVERIFY(!listener.waitForNewConnection(0));
        }
    }

    void aSecondFilmWhileTheFirstPlaysStartsCleanly()
    {
        chooseFilm(clip);
        confirmNextMinute();
        tickIntoTheMinute();
        QTRY_VERIFY(Form1->plejer->framesDrawn() > 3);
        const QString second = QStringLiteral(TEST_MEDIA_DIR "/clip.mpeg");
        chooseFilm(second);
        // Choosing alone changes nothing on screen.
        QCOMPARE(Form1->plejer->URL(), clip);
        confirmNextMinute();
        auto error = dismissNextError();
        tickIntoTheMinute();
        QCOMPARE(Form1->plejer->URL(), second);
        QTRY_VERIFY(Form1->plejer->duration() > 1.5 && Form1->plejer->duration() < 2.5);
        QTRY_VERIFY(Form1->plejer->position() > 0.3);
        QVERIFY(!error->seen);
    }

    // A film whose file is cut while it plays (a copy not finished, a disk
    // full) says so when it runs out, named, with where it stopped. One
    // played through ends without a word, also when it reaches its end
    // right after a seek, before the player has said where it is.
    void aFilmCutWhilePlayingSaysSo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("how");
        QTest::newRow("mkv cut") << "prekinut.mkv" << "cut";
        QTest::newRow("mp4 cut") << "prekinut.mp4" << "cut";
        QTest::newRow("mkv whole") << "ceo.mkv" << "whole";
        QTest::newRow("mp4 whole, sought to its last second") << "ceo.mp4" << "sought";
    }
    void aFilmCutWhilePlayingSaysSo()
    {
        QFETCH(QString, name);
        QFETCH(QString, how);
        const QString film = dir.filePath(name);
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc2=size=160x120:rate=25:duration=%1").arg(how == u"whole" ? 2 : 30),
                         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:v"),
                         QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("25"),
                         QStringLiteral("-movflags"), QStringLiteral("+faststart"), film}));
        MediaPlayer* player = Form1->plejer;
        auto error = dismissNextError();
        QSignalSpy stopped(player, &MediaPlayer::stopped);
        player->setURL(film);
        QTRY_VERIFY(player->position() > 0.5);
        if (how == u"cut") {
            // A fifth of it left: the player has not read that far ahead.
            QFile file(film);
            QVERIFY(file.resize(file.size() / 5));
        } else if (how == u"sought") {
            // End on the bar's slider, as a user's key does.
            QTest::keyClick(barPart<QSlider>(playerPart<ControlBar>(player), "seek"), Qt::Key_End);
        }
        QVERIFY(QTest::qWaitFor([&] { return !stopped.isEmpty(); }, guardMsecs));
        if (how != u"cut") {
            // The box, were it coming, comes with the end.
            QCoreApplication::processEvents();
            QVERIFY2(!error->seen, qPrintable(error->text));
            return;
        }
        QTRY_VERIFY(error->seen);
        QCOMPARE(error->icon, QMessageBox::Critical);
        const QRegularExpression said(QStringLiteral("^Film se prekinuo: \"%1\" je stao na 0:0\\d, a dug je 0:30\\.$")
                                          .arg(QRegularExpression::escape(film)));
        QVERIFY2(said.match(error->text).hasMatch(), qPrintable(error->text));
        QVERIFY(!player->isShowingFilm());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it.
PUSTIFILM_TEST_MAIN(BadFilmsTest)
#include "tst_badfilms.moc"
