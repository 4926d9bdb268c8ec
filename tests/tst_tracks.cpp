// A film's picture and its tracks through the real program: HDR films
// tone-mapped as ffmpeg maps them, subtitles beside a film in the
// encodings Serbian subtitles come in, and the menu that switches audio
// tracks and subtitles while the film plays.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/MpvCore.h"
#include "player/ToneMap.h"
#include "player/TrackMenu.h"
#include "player/VideoView.h"

#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// The seven bars of SMPTE bars across the upper part of a picture, then
// eight steps of the grey ramp under them (the test films' layout).
QList<QRgb> barsIn(const QImage& image, const QRect& picture)
{
    QList<QRgb> bars;
    for (int i = 0; i < 7; ++i)
        bars << image.pixel(picture.left() + picture.width() * (2 * i + 1) / 14, picture.top() + picture.height() * 3 / 16);
    for (int i = 0; i < 8; ++i)
        bars << image.pixel(picture.left() + picture.width() * (2 * i + 1) / 16, picture.top() + picture.height() * 7 / 8);
    return bars;
}

int distance(QRgb a, QRgb b)
{
    // The largest difference in a single channel, not a sum: 200,100,50 against 190,105,50 gives
    // 10. A limit of 10 therefore bounds red, green and blue separately.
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

    bool run(const QString& script, const QByteArray& input = {})
    {
        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        sh.write(input);
        sh.closeWriteChannel();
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
        // Sets the film directly, without the file dialog. The clock then stands 30 seconds before
        // 10:15, so the time confirmed next is still ahead.
        Form1->film = path;
        fakeClock.set(10, 14, 30);
        confirmTime(10, 15);
        // The first tick falls just inside the last three seconds, when the film is prepared, and
        // the second just past the minute, when it starts. Without the first, the film would not
        // be prepared beforehand.
        for (QTime at : {QTime(10, 14, 57, 1), QTime(10, 15, 0, 1)}) {
            fakeClock.set(at.hour(), at.minute(), at.second(), at.msec());
            deliverTick();
        }
    }

    QImage onScreen()
    {
        VideoView* view = playerPart<VideoView>(player());
        const QPoint at = view->mapToGlobal(QPoint(0, 0));
        return view->screen()->grabWindow(0, at.x(), at.y(), view->width(), view->height()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Where a film of this size is shown in the frame: letterboxed, centred.
    static QRect fitted(QSize film, QSize frame)
    {
        // A 320x240 film in a 640x360 frame is shown at 480x360, 80 pixels in from the left and 0
        // from the top.
        const QSize shown = film.scaled(frame, Qt::KeepAspectRatio);
        return QRect(QPoint((frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2), shown);
    }

    const MpvCore::Track* selected(MpvCore::Track::Type type)
    {
        static MpvCore::Track found;
        for (const MpvCore::Track& t : playerPart<MpvCore>(player())->tracks())
            if (t.type == type && t.selected) {
                found = t;
                return &found;
            }
        return nullptr;
    }

    // Clicks the menu's entry with this text, as the user does.
    static bool clickEntry(QMenu* menu, const QString& text)
    {
        // Takes the first enabled entry whose text matches exactly and clicks the middle of its
        // area in the menu. Headings are separators and are passed over; false means nothing was
        // clicked.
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
        // Headings are separators that carry text. They are put in brackets so that one comparison
        // covers the grouping, the order and the wording of the menu.
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("[%1]").arg(action->text()) : action->text());
        return texts;
    }

    // Through the window, as the X server delivers it: a press of the right
    // button asks for the context menu.
    void rightClickOnThePicture()
    {
        VideoView* view = playerPart<VideoView>(player());
        QWindow* window = view->window()->windowHandle();
        QTest::mouseClick(window, Qt::RightButton, {}, view->mapTo(view->window(), view->rect().center()));
    }

    // A dark film of 30 s under this name, made once and copied.
    QString darkFilm(const QString& name)
    {
        const QString made = dir.filePath(QStringLiteral("dark.mkv.made"));
        if (!QFile::exists(made)
            && !run(QStringLiteral("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=0x404040:s=640x360:r=25:d=30 "
                                   "-c:v libx264 -preset ultrafast -f matroska '%1'").arg(made)))
            return {};
        const QString film = dir.filePath(name);
        QFile::remove(film);
        return QFile::copy(made, film) ? film : QString();
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // SMPTE bars and a grey ramp in PQ (HDR10) and HLG land within 6
    // levels of ffmpeg's own tone-mapped reference in every channel, on
    // screen; an SDR film takes no extra step and shows as ffmpeg decodes it.
    void hdrIsToneMapped_data()
    {
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<bool>("hdr");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<bool>("saturated");
        QTest::addColumn<int>("levels");
        QTest::newRow("PQ (HDR10)") << "smpte2084" << true << true << false << 6;
        QTest::newRow("HLG") << "arib-std-b67" << true << true << false << 6;
        QTest::newRow("PQ, BT.2020's own bars") << "smpte2084" << true << true << true << 6;
        QTest::newRow("HLG, BT.2020's own bars") << "arib-std-b67" << true << true << true << 6;
        QTest::newRow("SDR") << "bt709" << false << true << false << 6;
        QTest::newRow("PQ over a playing film") << "smpte2084" << true << false << false << 6;
        QTest::newRow("HLG over a playing film") << "arib-std-b67" << true << false << false << 6;
    }
    void hdrIsToneMapped()
    {
        QFETCH(QString, transfer);
        QFETCH(bool, hdr);
        QFETCH(bool, prepared);
        QFETCH(bool, saturated);
        QFETCH(int, levels);
        const QString film = dir.filePath(transfer + (saturated ? QStringLiteral("-saturated.mkv") : QStringLiteral(".mkv")));
        const QString prim = hdr ? QStringLiteral("bt2020") : QStringLiteral("bt709");
        const QString matrix = hdr ? QStringLiteral("bt2020nc") : QStringLiteral("bt709");
        // 10-bit HEVC tagged as a phone or a camera tags it: SDR bars in its
        // colours, or the bars' values taken as its own (colours at the edge
        // of BT.2020, far outside what the screen shows, and up to 1000 cd/m²).
        const QString convert = saturated ? QString() : QStringLiteral("zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=%1:m=%2:p=%3:r=tv:npl=100,").arg(transfer, matrix, prim);
        if (!QFile::exists(film))
            QVERIFY(run(QStringLiteral("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"smptebars=size=1280x540:rate=25,format=yuv420p[a];"
                                   "nullsrc=size=1280x180:rate=25,geq=lum='16+X*219/1279':cb=128:cr=128,format=yuv420p[b];[a][b]vstack\" -t 20 "
                                   "-vf %5format=yuv420p10le "
                                   "-c:v libx265 -preset ultrafast -x265-params log-level=error:colorprim=%3:transfer=%1:colormatrix=%2 "
                                   "-color_primaries %3 -color_trc %1 -colorspace %2 '%4'")
                        .arg(transfer, matrix, prim, film, convert)));
        // ffmpeg's own picture of it: tone-mapped by the same chain, or as it is.
        const QString toneMap = hdr ? QStringLiteral("-vf zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                                                     "tonemap=tonemap=mobius:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p ")
                                    : QString();
        if (hdr)
            QCOMPARE(toneMap, QStringLiteral("-vf %1 ").arg(QString::fromLatin1(ToneMap::referenceChain())));
        const QString reference = dir.filePath(transfer + QStringLiteral(".png"));
        QVERIFY(run(QStringLiteral("ffmpeg -nostdin -loglevel error -y -i '%1' %2-frames:v 1 -update 1 '%3'").arg(film, toneMap, reference)));
        const QImage ref(reference);
        QCOMPARE(ref.size(), QSize(1280, 720));
        const QList<QRgb> expected = barsIn(ref, ref.rect());

        auto error = dismissNextError();
        // No frame of the film is ever shown before it is tone-mapped.
        int wrong = 0, drawn = 0;
        connect(player(), &MediaPlayer::frameDrawn, this, [&] {
            const QImage& frame = heldFrame(playerPart<VideoView>(player()));
            const QList<QRgb> bars = barsIn(frame, fitted({1280, 720}, frame.size()));
            ++drawn;
            if (distance(bars[0], expected[0]) > levels && !wrong++)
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
        QCOMPARE(playerPart<MpvCore>(player())->toneMapped(), hdr);

        const QImage& frame = heldFrame(playerPart<VideoView>(player()));
        const QRect picture = fitted({1280, 720}, frame.size());
        const QList<QRgb> painted = barsIn(frame, picture);
        const QImage screen = onScreen();
        const QList<QRgb> shown = barsIn(screen, fitted({1280, 720}, screen.size()));
        int worst = 0;
        for (qsizetype i = 0; i < expected.size(); ++i)
            worst = qMax(worst, distance(shown[i], expected[i]));
        qInfo("%s: at most %d levels off ffmpeg; on screen %s; ffmpeg %s", qPrintable(transfer), worst, qPrintable(describe(shown)),
              qPrintable(describe(expected)));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QVERIFY2(distance(painted[i], expected[i]) <= levels, qPrintable(QStringLiteral("sample %1: painted %2, ffmpeg %3").arg(i).arg(describe(painted), describe(expected))));
            QVERIFY2(distance(shown[i], expected[i]) <= levels, qPrintable(QStringLiteral("sample %1: on screen %2, ffmpeg %3").arg(i).arg(describe(shown), describe(expected))));
        }
        QVERIFY(drawn > 5);
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 of %2 frames wrong").arg(wrong).arg(drawn)));
        QVERIFY(player()->isPlaying());
        QVERIFY(!error->seen);
    }

    // A subtitle file beside the film with its name, in any case and in the
    // encodings Serbian subtitles come in, is shown with the right letters,
    // as the player itself reads them: a text that is not UTF-8 in the code
    // page its letters say, however short, never in the player's own guess
    // (which took one short line of Cyrillic for Mac Cyrillic and Latin for
    // Western European).
    void subtitlesBesideTheFilm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("text");
        const QString latin = QStringLiteral("Đak šeće ćuteći, čika Žika");
        const QString cyrillic = QStringLiteral("Ђак шета ћутећи, чика Жика");
        const QString shortLatin = QStringLiteral("šđčćž ŠĐČĆŽ, đak");
        const QString shortCyrillic = QStringLiteral("Здраво, ђаче! Ћао, Љубо.");
        // One cue on screen through the film; in a long file a few hundred
        // more after it.
        const auto srt = [](const QString& line, const QString& end, int more) {
            QString text = QStringLiteral("1") + end + QStringLiteral("00:00:00,000 --> 00:00:30,000") + end + line + end;
            const QStringList lines{QStringLiteral("Ђорђе чека ћерку испред школе."), QStringLiteral("Љиљана и Његош шетају уз Саву."),
                                    QStringLiteral("Đorđe čeka ćerku ispred škole."), QStringLiteral("Ljiljana i Njegoš šetaju uz Savu.")};
            const auto at = [](int second) {
                return QStringLiteral("00:%1:%2,000").arg(second / 60, 2, 10, QLatin1Char('0')).arg(second % 60, 2, 10, QLatin1Char('0'));
            };
            const int cyrillicLines = line.front().script() == QChar::Script_Cyrillic ? 0 : 2;
            for (int i = 0; i < more; ++i)
                text += end + QString::number(i + 2) + end + at(60 + 2 * i) + QStringLiteral(" --> ") + at(61 + 2 * i) + end
                        + lines[cyrillicLines + i % 2] + end;
            return text;
        };
        const QString crlf = QStringLiteral("\r\n"), lf = QStringLiteral("\n");
        const QString bom = QStringLiteral("\uFEFF");
        QTest::newRow("UTF-8 .srt") << "utf8.srt" << "utf-8" << srt(latin, crlf, 0) << latin;
        QTest::newRow("Windows-1250 .SRT") << "cp1250.SRT" << "cp1250" << srt(latin, crlf, 0) << latin;
        QTest::newRow("Windows-1251 .Srt") << "cp1251.Srt" << "cp1251" << srt(cyrillic, crlf, 0) << cyrillic;
        QTest::newRow("Windows-1251, one short line, CRLF") << "kratko1.srt" << "cp1251" << srt(shortCyrillic, crlf, 0) << shortCyrillic;
        QTest::newRow("Windows-1251, one short line, LF") << "kratko2.srt" << "cp1251" << srt(shortCyrillic, lf, 0) << shortCyrillic;
        QTest::newRow("Windows-1250, one short line, CRLF") << "kratko3.srt" << "cp1250" << srt(shortLatin, crlf, 0) << shortLatin;
        QTest::newRow("Windows-1250, one short line, LF") << "kratko4.srt" << "cp1250" << srt(shortLatin, lf, 0) << shortLatin;
        QTest::newRow("Windows-1251, long, LF") << "dugo1.srt" << "cp1251" << srt(shortCyrillic, lf, 300) << shortCyrillic;
        QTest::newRow("Windows-1250, long, CRLF") << "dugo2.srt" << "cp1250" << srt(shortLatin, crlf, 300) << shortLatin;
        QTest::newRow("UTF-8 with a BOM, short Cyrillic, CRLF") << "bom1.srt" << "utf-8" << bom + srt(shortCyrillic, crlf, 0) << shortCyrillic;
        QTest::newRow("UTF-8 with a BOM, long Latin, LF") << "bom2.srt" << "utf-8" << bom + srt(shortLatin, lf, 300) << shortLatin;
        QTest::newRow("UTF-8 without a BOM, short Latin, LF") << "utf8a.srt" << "utf-8" << srt(shortLatin, lf, 0) << shortLatin;
        QTest::newRow("UTF-8 without a BOM, long Cyrillic, CRLF") << "utf8b.srt" << "utf-8" << srt(shortCyrillic, crlf, 300) << shortCyrillic;
        QTest::newRow("UTF-8 Cyrillic .vtt") << "vtt.vtt" << "utf-8"
                                             << QStringLiteral("WEBVTT\n\n00:00:00.000 --> 00:00:30.000\n%1\n").arg(cyrillic) << cyrillic;
        QTest::newRow("Windows-1250 .ass")
            << "ass.ass" << "cp1250"
            << QStringLiteral("[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n[V4+ Styles]\n"
                              "Format: Name, Fontname, Fontsize, PrimaryColour, OutlineColour, BorderStyle, Outline, Shadow, Alignment, MarginV\n"
                              "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H00000000,1,2,0,2,10\n\n[Events]\n"
                              "Format: Layer, Start, End, Style, Text\nDialogue: 0,0:00:00.00,0:00:30.00,Default,%1\n")
                   .arg(latin)
            << latin;
        QTest::newRow("Windows-1251 .ass, a short line broken in two")
            << "ass2.ass" << "cp1251"
            << QStringLiteral("[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n[V4+ Styles]\n"
                              "Format: Name, Fontname, Fontsize, PrimaryColour, OutlineColour, BorderStyle, Outline, Shadow, Alignment, MarginV\n"
                              "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H00000000,1,2,0,2,10\n\n[Events]\n"
                              "Format: Layer, Start, End, Style, Text\nDialogue: 0,0:00:00.00,0:00:30.00,Default,{\\i1}Ћао\\NЉубо{\\i0}\n")
            << QStringLiteral("Ћао\nЉубо");
        QTest::newRow("Windows-1251 MicroDVD .sub") << "micro.sub" << "cp1251" << QStringLiteral("{1}{1}25.000\n{0}{750}%1\n{760}{800}-\n").arg(cyrillic) << cyrillic;
    }
    void subtitlesBesideTheFilm()
    {
        QFETCH(QString, name);
        QFETCH(QString, codec);
        QFETCH(QString, content);
        QFETCH(QString, text);
        const QString film = darkFilm(QFileInfo(name).completeBaseName() + QStringLiteral(".mkv"));
        QVERIFY(!film.isEmpty());
        QVERIFY(run(QStringLiteral("iconv -f utf-8 -t %1 > '%2'").arg(codec, name), content.toUtf8()));
        auto error = dismissNextError();
        playAtTheMinute(film);
        QTRY_VERIFY_WITH_TIMEOUT(player()->framesDrawn() > 3, 20000);
        const MpvCore::Track* sub = nullptr;
        QTRY_VERIFY((sub = selected(MpvCore::Track::Subtitle)));
        QVERIFY(sub->external);
        // The first text the player shows is the right one: a wrong one
        // would come before it, and stay.
        QTRY_VERIFY(!playerPart<MpvCore>(player())->subtitleText().isEmpty());
        QCOMPARE(playerPart<MpvCore>(player())->subtitleText(), text);

        // On screen, large enough to read: in fullscreen, white letters on
        // the dark picture's lower part, none in its upper part.
        player()->setFullScreenMode(true);
        QTRY_VERIFY(player()->isFullScreen() && playerPart<VideoView>(player())->width() > 600);
        const int frames = player()->framesDrawn();
        QTRY_VERIFY(player()->framesDrawn() > frames + 3);
        const QImage shot = onScreen();
        const auto white = [&](int top, int bottom) {
            int n = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < shot.width(); ++x)
                    n += qGray(shot.pixel(x, y)) > 200;
            return n;
        };
        if (const QByteArray keep = qgetenv("PUSTIFILM_TEST_SHOTS"); !keep.isEmpty())
            shot.save(QString::fromLocal8Bit(keep) + QLatin1Char('/') + name + QStringLiteral(".png"));
        QVERIFY2(white(shot.height() * 2 / 3, shot.height()) > 500, "no subtitle in the picture's lower part");
        QCOMPARE(white(0, shot.height() / 2), 0);
        player()->setFullScreenMode(false);
        QVERIFY(!error->seen);
    }

    // The files beside the film are listed in the menu by the language
    // their names say, or by their names where they say none, or one the
    // menu does not know; two in one language by their names too.
    void subtitlesBesideTheFilmInTheMenu()
    {
        const QString film = darkFilm(QStringLiteral("film.mkv"));
        QVERIFY(!film.isEmpty());
        const QStringList names{"film.de.srt", "film.hr.srt", "film.sr.srt", "film.srp.srt", "film.srt", "film.xx.srt", "film.bos.SRT"};
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("1\n00:00:00,000 --> 00:00:30,000\n" + QFile::encodeName(name) + "\n");
        }
        auto error = dismissNextError();
        playAtTheMinute(film);
        QTRY_VERIFY_WITH_TIMEOUT(playerPart<MpvCore>(player())->tracks().size() == names.size(), 20000);
        // The first by name is shown, as a player shows the files beside a
        // film.
        QTRY_COMPARE(playerPart<MpvCore>(player())->subtitleText(), QStringLiteral("film.bos.SRT"));
        TrackMenu* menu = playerPart<TrackMenu>(player());
        rightClickOnThePicture();
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(entries(menu), (QStringList{"[Zvuk]", "Nema", "[Titl]", "Bez titla", "Bosanski", "Nemački", "Hrvatski",
                                             "Srpski (film.sr.srt)", "Srpski (film.srp.srt)", "film.srt (uz film)",
                                             "film.xx.srt (uz film)"}));
        QVERIFY(clickEntry(menu, QStringLiteral("film.srt (uz film)")));
        QTRY_COMPARE(playerPart<MpvCore>(player())->subtitleText(), QStringLiteral("film.srt"));
        QVERIFY(!error->seen);
    }

    // The menu lists the film's audio tracks and subtitles by language and
    // title, switches them while it plays, from a right click on the
    // picture or from the bar's button, turns the subtitles off, and the
    // choice holds only for that film.
    void tracksAreSwitchedFromTheMenu()
    {
        const QString film = dir.filePath(QStringLiteral("tracks.mkv"));
        QVERIFY(run(QStringLiteral(
            "printf '1\\n00:00:00,000 --> 00:00:30,000\\nSRPSKI\\n' > sr.srt && "
            "printf '1\\n00:00:00,000 --> 00:00:30,000\\nENGLISH\\n' > en.srt && "
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=0x404040:s=640x360:r=25:d=30 "
            "-f lavfi -i sine=f=440:d=30 -f lavfi -i sine=f=880:d=30 -i sr.srt -i en.srt "
            "-map 0 -map 1 -map 2 -map 3 -map 4 -c:v libx264 -preset ultrafast -c:a libvorbis -c:s srt "
            "-metadata:s:a:0 language=eng -metadata:s:a:0 title=Original "
            "-metadata:s:a:1 language=srp -metadata:s:a:1 title=Sinhronizacija "
            "-metadata:s:s:0 language=srp -metadata:s:s:1 language=eng "
            "-disposition:s:0 default -disposition:s:1 0 '%1'").arg(film)));
        auto error = dismissNextError();
        TrackMenu* menu = playerPart<TrackMenu>(player());
        QToolButton* button = barPart<QToolButton>(playerPart<ControlBar>(player()), "tracks");
        QVERIFY(!button->isEnabled());
        const auto atStart = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(playerPart<MpvCore>(player())->tracks().size() == 4, 20000);
            QTRY_VERIFY(selected(MpvCore::Track::Audio) && selected(MpvCore::Track::Subtitle));
            QCOMPARE(selected(MpvCore::Track::Audio)->title, QStringLiteral("Original"));
            QCOMPARE(selected(MpvCore::Track::Subtitle)->language, QStringLiteral("srp"));
            QTRY_COMPARE(playerPart<MpvCore>(player())->subtitleText(), QStringLiteral("SRPSKI"));
        };
        playAtTheMinute(film);
        atStart();
        QVERIFY(button->isEnabled());

        // A right click on the picture.
        rightClickOnThePicture();
        QTRY_VERIFY(menu->isVisible());
        if (const QByteArray keep = qgetenv("PUSTIFILM_TEST_SHOTS"); !keep.isEmpty()) {
            // Drawn and on the screen before the picture is taken.
            QVERIFY(QTest::qWaitForWindowExposed(menu, guardMsecs));
            menu->repaint();
            menu->screen()->grabWindow(0).save(QString::fromLocal8Bit(keep) + QStringLiteral("/menu.png"));
        }
        QCOMPARE(entries(menu), (QStringList{QStringLiteral("[Zvuk]"), QStringLiteral("Engleski – Original"),
                                             QStringLiteral("Srpski – Sinhronizacija"), QStringLiteral("[Titl]"),
                                             QStringLiteral("Bez titla"), QStringLiteral("Srpski"), QStringLiteral("Engleski")}));
        QVERIFY(clickEntry(menu, QStringLiteral("Srpski – Sinhronizacija")));
        QTRY_VERIFY(!menu->isVisible());
        QTRY_COMPARE(selected(MpvCore::Track::Audio)->title, QStringLiteral("Sinhronizacija"));

        // The bar's button: the English subtitle.
        bool clicked = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(menu->isVisible());
            clicked = clickEntry(menu, QStringLiteral("Engleski"));
        });
        click(button);
        QTRY_VERIFY(clicked);
        QTRY_COMPARE(playerPart<MpvCore>(player())->subtitleText(), QStringLiteral("ENGLISH"));
        QCOMPARE(selected(MpvCore::Track::Subtitle)->language, QStringLiteral("eng"));

        // And none.
        rightClickOnThePicture();
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(clickEntry(menu, QStringLiteral("Bez titla")));
        QTRY_VERIFY(!selected(MpvCore::Track::Subtitle));
        QTRY_COMPARE(playerPart<MpvCore>(player())->subtitleText(), QString());
        rightClickOnThePicture();
        QTRY_VERIFY(menu->isVisible());
        QStringList checked;
        for (QAction* action : menu->actions())
            if (action->isChecked())
                checked << action->text();
        QCOMPARE(checked, (QStringList{QStringLiteral("Srpski – Sinhronizacija"), QStringLiteral("Bez titla")}));
        menu->close();
        QVERIFY(player()->isPlaying());

        // Another film, then this one again: its own tracks as it marks them.
        player()->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QTRY_VERIFY(playerPart<MpvCore>(player())->tracks().size() == 1);
        player()->setURL(film);
        atStart();
        QVERIFY(!error->seen);
    }
};

PUSTIFILM_TEST_MAIN(TracksTest)
#include "tst_tracks.moc"
