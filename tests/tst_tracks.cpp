// A film's picture and its tracks through the real program: HDR films
// tone-mapped as ffmpeg maps them, subtitles beside a film in the
// encodings Serbian subtitles come in, and the menu that switches audio
// tracks and subtitles while the film plays.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/MpvCore.h"
#include "player/TrackMenu.h"
#include "player/VideoView.h"

#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// The seven bars of SMPTE bars, sampled across the upper part of a picture.
QList<QRgb> barsIn(const QImage& image, const QRect& picture)
{
    QList<QRgb> bars;
    for (int i = 0; i < 7; ++i)
        bars << image.pixel(picture.left() + picture.width() * (2 * i + 1) / 14, picture.top() + picture.height() / 4);
    return bars;
}

int distance(QRgb a, QRgb b)
{
    return qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

QString describe(const QList<QRgb>& bars)
{
    QStringList parts;
    for (QRgb c : bars)
        parts << QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
    return parts.join(QStringLiteral(" | "));
}

} // namespace

class TracksTest : public FormsFixture {
    Q_OBJECT
    QTemporaryDir dir;
    MediaPlayer* player() { return Form1->plejer; }

    bool run(const QString& script)
    {
        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        if (!sh.waitForFinished(120000) || sh.exitCode() != 0) {
            qWarning("%s", sh.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // Through the real scheduler: prepared before the minute, handed over
    // at it.
    void playAtTheMinute(const QString& path)
    {
        Form1->film = path;
        fakeClock.set(10, 14, 30);
        confirmTime(10, 15);
        for (QTime at : {QTime(10, 14, 57, 1), QTime(10, 15, 0, 1)}) {
            fakeClock.set(at.hour(), at.minute(), at.second(), at.msec());
            deliverTick();
        }
    }

    QImage onScreen()
    {
        VideoView* view = player()->videoView();
        const QPoint at = view->mapToGlobal(QPoint(0, 0));
        return view->screen()->grabWindow(0, at.x(), at.y(), view->width(), view->height()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Where a film of this size is shown in the frame: letterboxed, centred.
    static QRect fitted(QSize film, QSize frame)
    {
        const QSize shown = film.scaled(frame, Qt::KeepAspectRatio);
        return QRect(QPoint((frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2), shown);
    }

    const MpvCore::Track* selected(MpvCore::Track::Type type)
    {
        static MpvCore::Track found;
        for (const MpvCore::Track& t : player()->core()->tracks())
            if (t.type == type && t.selected) {
                found = t;
                return &found;
            }
        return nullptr;
    }

    // Clicks the menu's entry with this text, as the user does.
    static bool clickEntry(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text && action->isEnabled() && !action->isSeparator()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return true;
            }
        return false;
    }
    static QStringList entries(QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("[%1]").arg(action->text()) : action->text());
        return texts;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // SMPTE bars in PQ (HDR10) and HLG land within 10 of ffmpeg's own
    // tone-mapped reference in every bar; an SDR film takes no extra step
    // and shows as ffmpeg decodes it.
    void hdrIsToneMapped_data()
    {
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<bool>("hdr");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("PQ (HDR10)") << "smpte2084" << true << true;
        QTest::newRow("HLG") << "arib-std-b67" << true << true;
        QTest::newRow("SDR") << "bt709" << false << true;
        QTest::newRow("PQ over a playing film") << "smpte2084" << true << false;
    }
    void hdrIsToneMapped()
    {
        QFETCH(QString, transfer);
        QFETCH(bool, hdr);
        QFETCH(bool, prepared);
        const QString film = dir.filePath(transfer + QStringLiteral(".mkv"));
        const QString prim = hdr ? QStringLiteral("bt2020") : QStringLiteral("bt709");
        const QString matrix = hdr ? QStringLiteral("bt2020nc") : QStringLiteral("bt709");
        // 10-bit HEVC tagged as a phone or a camera tags it.
        if (!QFile::exists(film))
            QVERIFY(run(QStringLiteral("ffmpeg -nostdin -loglevel error -y -f lavfi -i smptebars=size=320x240:rate=25 -t 20 "
                                   "-vf zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=%1:m=%2:p=%3:r=tv:npl=100,format=yuv420p10le "
                                   "-c:v libx265 -preset ultrafast -x265-params log-level=error:colorprim=%3:transfer=%1:colormatrix=%2 "
                                   "-color_primaries %3 -color_trc %1 -colorspace %2 '%4'")
                        .arg(transfer, matrix, prim, film)));
        // ffmpeg's own picture of it: tone-mapped by the same chain, or as it is.
        const QString toneMap = hdr ? QStringLiteral("-vf zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                                                     "tonemap=tonemap=mobius:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p ")
                                    : QString();
        const QString reference = dir.filePath(transfer + QStringLiteral(".png"));
        QVERIFY(run(QStringLiteral("ffmpeg -nostdin -loglevel error -y -i '%1' %2-frames:v 1 -update 1 '%3'").arg(film, toneMap, reference)));
        const QImage ref(reference);
        QCOMPARE(ref.size(), QSize(320, 240));
        const QList<QRgb> expected = barsIn(ref, ref.rect());

        auto error = dismissNextError();
        // No frame of the film is ever shown before it is tone-mapped.
        int wrong = 0, drawn = 0;
        connect(player(), &MediaPlayer::frameDrawn, this, [&] {
            const QImage& frame = player()->videoView()->frame();
            const QList<QRgb> bars = barsIn(frame, fitted({320, 240}, frame.size()));
            ++drawn;
            if (distance(bars[0], expected[0]) > 10 && !wrong++)
                qWarning("frame %d: %s", drawn, qPrintable(describe(bars)));
        });
        if (prepared) {
            playAtTheMinute(film);
        } else {
            player()->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
            QTRY_VERIFY(player()->framesDrawn() > 3);
            drawn = wrong = 0;
            player()->setURL(film);
        }
        QCOMPARE(player()->URL(), film);
        QTRY_VERIFY_WITH_TIMEOUT(drawn > 5, 20000);
        QVERIFY2(!error->seen, qPrintable(error->text));
        QCOMPARE(player()->core()->toneMapped(), hdr);

        const QImage& frame = player()->videoView()->frame();
        const QRect picture = fitted({320, 240}, frame.size());
        const QList<QRgb> painted = barsIn(frame, picture);
        const QImage screen = onScreen();
        const QList<QRgb> shown = barsIn(screen, fitted({320, 240}, screen.size()));
        for (int i = 0; i < 7; ++i) {
            QVERIFY2(distance(painted[i], expected[i]) <= 10, qPrintable(QStringLiteral("bar %1: painted %2, ffmpeg %3").arg(i).arg(describe(painted), describe(expected))));
            QVERIFY2(distance(shown[i], expected[i]) <= 10, qPrintable(QStringLiteral("bar %1: on screen %2, ffmpeg %3").arg(i).arg(describe(shown), describe(expected))));
        }
        QVERIFY(drawn > 5);
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 of %2 frames wrong").arg(wrong).arg(drawn)));
        QVERIFY(player()->isPlaying());
        QVERIFY(!error->seen);
    }
};

PUSTIFILM_TEST_MAIN(TracksTest)
#include "tst_tracks.moc"
