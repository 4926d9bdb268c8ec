// The embedded player on real files: frames on screen, time advancing,
// its control bar, fullscreen with the bar hiding, and stopping on close.

#include "support.h"

#include <QAccessible>

#include "player/AutoHide.h"
#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/MpvCore.h"
#include "player/VideoView.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <QThread>

#include <algorithm>
#include <cstdint>
#include <cstdio>

// The player's calls that wait for its core, seen on their way to it (the
// build links this test with them wrapped): the GUI thread renders for the
// player, so a wait there can hold up the very core it waits for.
namespace {
QStringList waitingCalls;

void noteCall(const char* name)
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        waitingCalls << QString::fromLatin1(name);
}
} // namespace

extern "C" {
int __real_mpv_get_property(void* ctx, const char* name, int format, void* data);
int __real_mpv_set_property_string(void* ctx, const char* name, const char* data);
int __real_mpv_hook_continue(void* ctx, std::uint64_t id);

int __wrap_mpv_get_property(void* ctx, const char* name, int format, void* data)
{
    noteCall("mpv_get_property");
    return __real_mpv_get_property(ctx, name, format, data);
}
int __wrap_mpv_set_property_string(void* ctx, const char* name, const char* data)
{
    noteCall("mpv_set_property_string");
    return __real_mpv_set_property_string(ctx, name, data);
}
int __wrap_mpv_hook_continue(void* ctx, std::uint64_t id)
{
    noteCall("mpv_hook_continue");
    return __real_mpv_hook_continue(ctx, id);
}
}

class PlayerTest : public FormsFixture {
    Q_OBJECT
    MediaPlayer* player() { return Form1->plejer; }

    // The share of non-black pixels in what the view itself draws (not
    // what the idle area says over it).
    double litShare()
    {
        QImage shot(playerPart<VideoView>(player())->size(), QImage::Format_RGB32);
        playerPart<VideoView>(player())->render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        int lit = 0;
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                lit += qGray(shot.pixel(x, y)) > 40;
        return double(lit) / ((shot.height() / 4 + 1) * (shot.width() / 4 + 1));
    }

    ControlBar* bar() { return playerPart<ControlBar>(player()); }
    QSlider* slider(const QString& name) { return name == QLatin1String("seek") ? barPart<QSlider>(bar(), "seek") : barPart<QSlider>(bar(), "volume"); }

    static QStyleOptionSlider optionOf(QSlider* s)
    {
        QStyleOptionSlider option;
        option.initFrom(s);
        option.orientation = s->orientation();
        option.minimum = s->minimum();
        option.maximum = s->maximum();
        option.sliderPosition = s->sliderPosition();
        option.sliderValue = s->value();
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        return option;
    }
    static QRect partOf(QSlider* s, QStyle::SubControl part)
    {
        const QStyleOptionSlider option = optionOf(s);
        return s->style()->subControlRect(QStyle::CC_Slider, &option, part, s);
    }
    // The point at share (0..1) along a slider's groove, as the style draws it.
    static QPoint grooveAt(QSlider* s, double share)
    {
        const QRect groove = partOf(s, QStyle::SC_SliderGroove);
        return QPoint(groove.left() + int(share * groove.width()), groove.center().y());
    }
    // The value whose handle is centred on point: what a click there means.
    static int valueUnder(QSlider* s, QPoint point)
    {
        const QRect groove = partOf(s, QStyle::SC_SliderGroove);
        const int handle = partOf(s, QStyle::SC_SliderHandle).width();
        return QStyle::sliderValueFromPosition(s->minimum(), s->maximum(), point.x() - groove.left() - handle / 2,
                                               groove.width() - handle);
    }

    // The elapsed part of the time label, in seconds.
    int shownSeconds()
    {
        const QString elapsed = barPart<QLabel>(bar(), "time")->text().section(QLatin1Char(' '), 0, 0);
        return elapsed.section(QLatin1Char(':'), 0, 0).toInt() * 60 + elapsed.section(QLatin1Char(':'), 1, 1).toInt();
    }

    // A 40-second film playing, its length known to the bar.
    void playLongFilm()
    {
        player()->settings().setVolume(100);
        player()->setURL(QStringLiteral(TEST_MEDIA_DIR "/long.avi"));
        QTRY_VERIFY(player()->isPlaying() && player()->duration() > 39);
        QTRY_COMPARE(barPart<QSlider>(bar(), "seek")->maximum(), 40);
    }

private slots:
    // The window comes before the player's library: a volume chosen then
    // waits for the player, and a control used then waits for the player
    // to join and takes effect.
    // A control's look changed while the window is disabled (the player's
    // news comes whenever it comes) is the enabled one again after.
    void aLookChangedWhileDisabledIsNotLeftGrey()
    {
        auto* mute = barPart<QToolButton>(bar(), "mute");
        const QImage before = mute->grab().toImage();
        Form1->setEnabled(false);
        bar()->setMuted(true);
        bar()->setMuted(false);
        Form1->setEnabled(true);
        QCOMPARE(mute->grab().toImage(), before);
    }

    void aControlUsedBeforeThePlayerJoinsTakesEffect()
    {
        MediaPlayer early;
        early.show();
        QVERIFY(QTest::qWaitForWindowExposed(&early, guardMsecs));
        early.settings().setVolume(40);
        QVERIFY(!playerPart<MpvCore>(&early));
        QTest::mouseClick(barPart<QToolButton>(playerPart<ControlBar>(&early), "mute"), Qt::LeftButton);
        QVERIFY(playerPart<MpvCore>(&early));
        QTRY_VERIFY(early.isMuted());
        QCOMPARE(early.settings().volume(), 40);
        QCOMPARE(barPart<QSlider>(playerPart<ControlBar>(&early), "volume")->value(), 40);
    }

    void clickOnASliderJumpsThere_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<double>("share");
        QTest::newRow("seek to 75 %") << "seek" << 0.75;
        QTest::newRow("seek to 10 %") << "seek" << 0.10;
        QTest::newRow("volume to 30 %") << "volume" << 0.30;
        QTest::newRow("volume to 85 %") << "volume" << 0.85;
    }
    void clickOnASliderJumpsThere()
    {
        QFETCH(QString, slider);
        QFETCH(double, share);
        auto error = dismissNextMessage();
        playLongFilm();
        QSlider* s = this->slider(slider);
        const QPoint point = grooveAt(s, share);
        const int target = valueUnder(s, point);
        // About share of the range; the handle's width moves the ends in.
        QVERIFY(qAbs(target - share * s->maximum()) < 0.15 * s->maximum());
        QTest::mouseClick(s, Qt::LeftButton, {}, point);
        if (slider == QLatin1String("seek")) {
            QTRY_VERIFY2(player()->position() >= target - 0.5 && player()->position() < target + 1.5,
                         qPrintable(QStringLiteral("%1 for %2").arg(player()->position()).arg(target)));
        } else {
            QTRY_COMPARE(player()->settings().volume(), target);
        }
        QVERIFY(!s->isSliderDown());
        if (slider == QLatin1String("seek"))
            QTRY_COMPARE(shownSeconds(), int(player()->position()));
        else
            QCOMPARE(s->value(), player()->settings().volume());
        QVERIFY(player()->isPlaying());
        QVERIFY(!error->seen);
    }

    void dragShowsTheTimeUnderTheHandle()
    {
        auto error = dismissNextMessage();
        playLongFilm();
        QSlider* s = barPart<QSlider>(bar(), "seek");
        QTest::mousePress(s, Qt::LeftButton, {}, grooveAt(s, 0.2));
        QVERIFY(s->isSliderDown());
        QCOMPARE(s->sliderPosition(), valueUnder(s, grooveAt(s, 0.2)));
        QCOMPARE(shownSeconds(), s->sliderPosition());
        // Moved in small steps, as a hand does, then held still.
        for (double share = 0.25; share <= 0.6001; share += 0.05)
            QTest::mouseMove(s, grooveAt(s, share));
        QVERIFY(s->isSliderDown());
        QCOMPARE(shownSeconds(), s->sliderPosition());
        QVERIFY2(qAbs(s->sliderPosition() - valueUnder(s, grooveAt(s, 0.6))) <= 1, qPrintable(barPart<QLabel>(bar(), "time")->text()));
        // The film follows the handle while it is held.
        QTRY_VERIFY(qAbs(player()->position() - s->sliderPosition()) < 1.5);
        // The film playing on for more than a second while it is held moves
        // neither the handle nor the time.
        const QString held = barPart<QLabel>(bar(), "time")->text();
        const int handle = s->sliderPosition();
        const double from = player()->position();
        QTRY_VERIFY(player()->position() > from + 1.2);
        QCOMPARE(barPart<QLabel>(bar(), "time")->text(), held);
        QCOMPARE(s->sliderPosition(), handle);
        QTest::mouseRelease(s, Qt::LeftButton, {}, grooveAt(s, 0.6));
        QVERIFY(!s->isSliderDown());
        const int target = s->value();
        QTRY_VERIFY(player()->position() >= target - 0.5 && player()->position() < target + 1.5);
        QTRY_COMPARE(shownSeconds(), int(player()->position()));
        QVERIFY(!error->seen);
    }

    void realFilePlaysAndStopsOnClose_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("avi") << TEST_MEDIA_DIR "/clip.avi";
        QTest::newRow("mpeg") << TEST_MEDIA_DIR "/clip.mpeg";
    }
    void realFilePlaysAndStopsOnClose()
    {
        QFETCH(QString, file);
        auto error = dismissNextMessage();
        player()->setURL(file);
        QTRY_VERIFY(player()->framesDrawn() > 10);
        QVERIFY(player()->isPlaying());
        QTRY_VERIFY(player()->position() > 0.3);
        QVERIFY(qAbs(player()->duration() - 2.5) < 1);
        QVERIFY(litShare() > 0.5);
        QVERIFY(barPart<QLabel>(playerPart<ControlBar>(player()), "time")->text().endsWith(QLatin1String("/ 0:02"))
                || barPart<QLabel>(playerPart<ControlBar>(player()), "time")->text().endsWith(QLatin1String("/ 0:03")));

        bool ended = false;
        connect(playerPart<MpvCore>(player()), &MpvCore::fileEnded, this, [&] { ended = true; });
        player()->close();
        QTRY_VERIFY(!player()->isPlaying());
        QVERIFY(player()->URL().isEmpty());
        QTRY_VERIFY(litShare() < 0.01);
        const int frames = player()->framesDrawn();
        // No frame of it drawn by the time the player says it has ended it.
        QTRY_VERIFY(ended);
        QCOMPARE(player()->framesDrawn(), frames);
        QVERIFY(!error->seen);
    }

    void audioOnlyPlaysWithoutAnError()
    {
        auto error = dismissNextMessage();
        bool loaded = false;
        connect(player(), &MediaPlayer::fileLoaded, this, [&] { loaded = true; });
        player()->setURL(QStringLiteral(TEST_MEDIA_DIR "/tone.mp3"));
        QTRY_VERIFY(loaded);
        QTRY_VERIFY(player()->position() > 0.2);
        QVERIFY(!error->seen);
    }

    void controlBarPausesStopsAndResumes()
    {
        player()->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QTRY_VERIFY(player()->isPlaying());
        ControlBar* bar = playerPart<ControlBar>(player());
        QCOMPARE(barPart<QToolButton>(bar, "play")->accessibleName(), QStringLiteral("Pauza"));
        bool paused = false;
        connect(playerPart<MpvCore>(player()), &MpvCore::pauseChanged, this, [&](bool on) { paused = on; });
        click(barPart<QToolButton>(bar, "play"));
        QTRY_VERIFY(!player()->isPlaying());
        QCOMPARE(barPart<QToolButton>(bar, "play")->accessibleName(), QStringLiteral("Pusti"));
        // The player's own word that it is paused comes after every report
        // from before; resumed, it goes on from where that left it.
        QTRY_VERIFY(paused);
        const double at = player()->position();
        double resumedFrom = -1;
        connect(playerPart<MpvCore>(player()), &MpvCore::positionChanged, this, [&](double seconds) {
            if (resumedFrom < 0)
                resumedFrom = seconds;
        });
        click(barPart<QToolButton>(bar, "play"));
        QTRY_VERIFY(resumedFrom >= 0);
        QVERIFY2(resumedFrom >= at && resumedFrom - at < 0.5, qPrintable(QStringLiteral("%1 after %2").arg(resumedFrom).arg(at)));
        QTRY_VERIFY(player()->position() > at);

        click(barPart<QToolButton>(bar, "stop"));
        QTRY_VERIFY(!player()->isPlaying());
        // Play after stop starts the same film again.
        click(barPart<QToolButton>(bar, "play"));
        QTRY_VERIFY(player()->isPlaying());
    }

    void volumeAndMuteShowInTheBar()
    {
        ControlBar* bar = playerPart<ControlBar>(player());
        player()->settings().setVolume(40);
        QCOMPARE(barPart<QSlider>(bar, "volume")->value(), 40);
        barPart<QSlider>(bar, "volume")->setValue(70);
        QCOMPARE(player()->settings().volume(), 70);
        click(barPart<QToolButton>(bar, "mute"));
        QTRY_COMPARE(barPart<QToolButton>(bar, "mute")->accessibleName(), QStringLiteral("Uključi zvuk"));
        player()->setFocus();
        QTest::keyClick(player(), Qt::Key_M);
        QTRY_COMPARE(barPart<QToolButton>(bar, "mute")->accessibleName(), QStringLiteral("Isključi zvuk"));
    }

    void fullScreenAndBack()
    {
        player()->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QTRY_VERIFY(player()->framesDrawn() > 0);
        click(barPart<QToolButton>(playerPart<ControlBar>(player()), "fullScreen"));
        QVERIFY(player()->isFullScreenMode());
        QTRY_VERIFY(player()->isWindow() && player()->isFullScreen());
        QTRY_VERIFY(playerPart<VideoView>(player())->width() > 245);
        QTest::keyClick(player(), Qt::Key_Escape);
        QVERIFY(!player()->isFullScreenMode());
        QVERIFY(!player()->isWindow());
        QCOMPARE(player()->geometry(), QRect(35, 30, 245, 240));
        QTest::mouseDClick(playerPart<VideoView>(player()), Qt::LeftButton);
        QVERIFY(player()->isFullScreenMode());
        QTest::keyClick(player(), Qt::Key_F);
        QVERIFY(!player()->isFullScreenMode());
        QVERIFY(player()->isPlaying());
    }

    // Faults found in the player, each through the real program.
    void playerFault_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("an earlier film's error still queued at the next hand-over") << "queued error";
        QTest::newRow("film emptied in the last seconds before the minute") << "emptied";
        QTest::newRow("film deleted in the last seconds before the minute") << "deleted";
        QTest::newRow("film replaced in the last seconds before the minute") << "replaced";
        QTest::newRow("fullscreen player closed by the window manager") << "wm close";
    }
    void playerFault()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString film = dir.filePath(QStringLiteral("film.avi"));
        QVERIFY(QFile::copy(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"), film));
        const QString other = QStringLiteral(TEST_MEDIA_DIR "/clip.mpeg");

        if (kind == QLatin1String("queued error")) {
            QFile noise(dir.filePath(QStringLiteral("sum.avi")));
            QVERIFY(noise.open(QIODevice::WriteOnly));
            QRandomGenerator rng(5);
            for (int i = 0; i < 100000; ++i)
                noise.putChar(char(rng.bounded(256)));
            noise.close();
            auto error = dismissNextMessage();
            player()->setURL(noise.fileName());
            // Busy for a while: the player finds out meanwhile, and its
            // report waits in the queue while the next film is handed over.
            // Not a measure: should the player take longer, its report comes
            // after the hand-over all the same, the case this row is about.
            QTest::qSleep(1500);
            player()->setURL(film);
            QTRY_VERIFY(error->seen);
            QCOMPARE(error->text, QStringLiteral("Film \"%1\" ne može da se pusti: format fajla nije prepoznat.").arg(noise.fileName()));
            QCOMPARE(player()->URL(), film);
            const int frames = player()->framesDrawn();
            QTRY_VERIFY(player()->framesDrawn() > frames + 3);
            return;
        }

        QProcess openbox;
        if (kind == QLatin1String("wm close")) {
            openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            QVERIFY(openbox.waitForStarted());
            QVERIFY(QTest::qWaitFor([] {
                QProcess xprop;
                xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                return xprop.waitForFinished() && xprop.readAll().contains("window id");
            }, guardMsecs));
        }

        // Prepared three seconds before the minute, handed over at it.
        Form1->film = film;
        fakeClock.set(10, 14, 30);
        confirmTime(10, 15);
        auto error = dismissNextMessage();
        const auto tick = [this](int m, int s) {
            fakeClock.set(10, m, s, 1);
            int ran = 0;
            QMetaObject::invokeMethod(Form1, [&] { ++ran; guarded([] { Form1->Timer1Timer(); }); }, Qt::QueuedConnection);
            QTRY_VERIFY(ran);
        };
        tick(14, 57);
        QCOMPARE(player()->preparedURL(), film);
        QTRY_VERIFY(player()->duration() > 0);
        if (kind == QLatin1String("emptied"))
            QVERIFY(QFile::resize(film, 0));
        if (kind == QLatin1String("deleted"))
            QVERIFY(QFile::remove(film));
        if (kind == QLatin1String("replaced")) {
            QVERIFY(QFile::copy(other, film + QStringLiteral(".novi")));
            QVERIFY(::rename(QFile::encodeName(film + QStringLiteral(".novi")).constData(), QFile::encodeName(film).constData()) == 0);
        }
        tick(15, 0);
        if (kind == QLatin1String("emptied") || kind == QLatin1String("deleted")) {
            QTRY_VERIFY(error->seen);
            QCOMPARE(error->text, QStringLiteral("Film \"%1\" ne može da se pusti: %2.")
                                      .arg(film, kind == QLatin1String("emptied") ? QStringLiteral("fajl je prazan") : QStringLiteral("fajl ne postoji")));
            QTRY_VERIFY(!player()->isPlaying());
            return;
        }
        if (kind == QLatin1String("replaced")) {
            // The new content plays, not the old one still open.
            QTRY_VERIFY(player()->duration() > 1.5 && player()->duration() < 2.5);
            QTRY_VERIFY(player()->framesDrawn() > 3);
            QVERIFY(!error->seen);
            return;
        }
        QTRY_VERIFY(player()->framesDrawn() > 3);
        player()->setFullScreenMode(true);
        QTRY_VERIFY(player()->isFullScreen() && player()->isActiveWindow());
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
        QTRY_VERIFY(!player()->isFullScreenMode());
        QVERIFY(!player()->isWindow());
        QTRY_VERIFY(player()->isVisible());
        QTRY_COMPARE(player()->geometry(), QRect(35, 30, 245, 240));
        // The next film is seen.
        player()->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.mpeg"));
        const int frames = player()->framesDrawn();
        QTRY_VERIFY(player()->framesDrawn() > frames + 3);
        QTRY_VERIFY(litShare() > 0.5);
        QVERIFY(!error->seen);
        openbox.terminate();
        openbox.waitForFinished();
    }

    void aFrameRenderedStraightOnScreenLooksAsOneCopied()
    {
        // Colour bars, paused, fullscreen: the view spans the window's
        // width, so its frame goes straight into the window's pixels.
        player()->setURL(QStringLiteral(TEST_MEDIA_DIR "/bars.avi"));
        QTRY_VERIFY(player()->framesDrawn() > 0);
        click(barPart<QToolButton>(bar(), "play"));
        QTRY_VERIFY(!player()->isPlaying());
        QCursor::setPos(player()->screen()->geometry().center());
        player()->setFullScreenMode(true);
        VideoView* view = playerPart<VideoView>(player());
        // Once the bar is gone, the frame is rendered again at the view's
        // new size, into the window's pixels only: the view's own buffer
        // is passed by.
        QTRY_VERIFY(!bar()->isVisible());
        QTRY_COMPARE(view->size(), player()->size());
        QTRY_VERIFY(!view->holdsFrame());
        const auto onScreen = [view] {
            const QPoint at = view->mapToGlobal(QPoint(0, 0));
            return view->screen()->grabWindow(0, at.x(), at.y(), view->width(), view->height()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage straight = onScreen();
        QVERIFY(!view->holdsFrame());

        // The same frame again, painted over its top half only (as when a
        // window over it goes away): rendered into the view's own buffer
        // and copied, as on a surface that does not take it straight.
        const QRect top(0, 0, view->width(), view->height() / 2);
        view->repaint(top);
        QVERIFY(view->holdsFrame());
        const QImage copied = onScreen().copy(top);
        QCOMPARE(copied.size(), top.size());
        // The bars themselves, not black: seven colours (or their edges) across the top.
        QHash<QRgb, int> colours;
        for (int x = 0; x < copied.width(); ++x)
            ++colours[copied.pixel(x, copied.height() / 4) & 0xe0e0e0];
        colours.removeIf([&](const auto& colour) { return colour.value() < copied.width() / 20 || colour.key() == 0; });
        QVERIFY2(colours.size() >= 7, qPrintable(QStringLiteral("%1 bar colours").arg(colours.size())));
        QVERIFY(straight.copy(top) == copied);
        player()->setFullScreenMode(false);
    }

    void colourBarsShowAsFfmpegConvertsThem()
    {
        // Lossless bars, so only the conversion to RGB differs.
        QTemporaryDir dir;
        const QString film = dir.filePath(QStringLiteral("pruge.mkv"));
        const QString rgb = dir.filePath(QStringLiteral("pruge.rgb"));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("smptebars=size=320x240:rate=25"), QStringLiteral("-t"), QStringLiteral("2"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:v"),
                         QStringLiteral("libx264"), QStringLiteral("-qp"), QStringLiteral("0"),
                         QStringLiteral("-colorspace"), QStringLiteral("smpte170m"), film}));
        QVERIFY(ffmpeg({QStringLiteral("-i"), film, QStringLiteral("-frames:v"), QStringLiteral("1"),
                         QStringLiteral("-vf"),
                         QStringLiteral("scale=in_color_matrix=bt601:in_range=tv:out_range=pc,format=rgb24"),
                         QStringLiteral("-f"), QStringLiteral("rawvideo"), rgb}));
        QFile file(rgb);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray ref = file.readAll();
        QCOMPARE(ref.size(), 320 * 240 * 3);

        player()->setURL(film);
        QTRY_VERIFY(player()->framesDrawn() > 0);
        click(barPart<QToolButton>(bar(), "play"));
        QTRY_VERIFY(!player()->isPlaying());
        const QImage frame = heldFrame(playerPart<VideoView>(player())).convertToFormat(QImage::Format_RGB32);
        // The picture's place in the view: the film's shape, fitted.
        const double scale = std::min(frame.width() / 320.0, frame.height() / 240.0);
        const QPointF origin((frame.width() - 320 * scale) / 2, (frame.height() - 240 * scale) / 2);
        int worst = 0;
        // The middle of each of the seven bars, of the strip under them and
        // of the patches at the bottom: flat colour, whatever the scaling.
        for (double fy : {0.3, 0.71, 0.9})
            for (int i = 0; i < 7; ++i) {
                const int x = int((i + 0.5) * 320 / 7), y = int(fy * 240);
                if (fy == 0.9 && i >= 4)
                    continue; // the narrow near-black patches
                const char* want = ref.constData() + (y * 320 + x) * 3;
                const QRgb got = frame.pixel(int(origin.x() + (x + 0.5) * scale), int(origin.y() + (y + 0.5) * scale));
                for (auto [a, b] : {std::pair{qRed(got), want[0]}, {qGreen(got), want[1]}, {qBlue(got), want[2]}})
                    worst = std::max(worst, std::abs(a - int(static_cast<unsigned char>(b))));
            }
        QVERIFY2(worst <= 3, qPrintable(QStringLiteral("%1 levels from ffmpeg's own colours").arg(worst)));
    }

    // A film shows its own first frame first, not a later one (only the
    // first is red), in every play: opened with no time to prepare it
    // (played by hand, or changed in the last seconds), or prepared ahead
    // and handed over at its minute, before its first frame is ready or
    // once it is.
    void aFilmStartsFromItsFirstFrame_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("played at once") << "at once";
        QTest::newRow("prepared, handed over at once") << "prepared";
        QTest::newRow("prepared, handed over once ready") << "prepared, ready";
    }
    void aFilmStartsFromItsFirstFrame()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString film = dir.filePath(QStringLiteral("prvi.mkv"));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("color=c=blue:size=160x120:rate=25:duration=2"), QStringLiteral("-vf"),
                         QStringLiteral("drawbox=c=red:t=fill:enable='eq(n,0)'"), QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p"), QStringLiteral("-c:v"), QStringLiteral("libx264"), film}));
        // Played, then played again after a stop, three times.
        for (int round = 0; round < 3; ++round) {
            QColor first;
            const auto taken = connect(player(), &MediaPlayer::frameDrawn, this, [&] {
                if (!first.isValid()) {
                    const QImage frame = heldFrame(playerPart<VideoView>(player()));
                    first = frame.pixelColor(frame.width() / 2, frame.height() / 2);
                }
            });
            if (how.startsWith(QLatin1String("prepared"))) {
                player()->prepare(film);
                QCOMPARE(player()->preparedURL(), film);
                if (how.endsWith(QLatin1String("ready")))
                    QTRY_VERIFY(playerPart<VideoView>(player())->holdsFrame());
                // Out of sight until it is handed over.
                QVERIFY(!first.isValid());
            }
            player()->setURL(film);
            QTRY_VERIFY(first.isValid());
            disconnect(taken);
            QVERIFY2(first.red() > 200 && first.blue() < 60,
                     qPrintable(QStringLiteral("play %1: %2").arg(round + 1).arg(first.name())));
            QVERIFY(player()->isPlaying());
            click(barPart<QToolButton>(bar(), "stop"));
            QTRY_VERIFY(!player()->isPlaying());
        }
    }

    void fullScreenShowsOnlyTheFilmUntilTheMouseMoves()
    {
        ControlBar* bar = playerPart<ControlBar>(player());
        VideoView* view = playerPart<VideoView>(player());
        // Paused, so the short film is still there at the end.
        player()->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QTRY_VERIFY(player()->framesDrawn() > 0);
        click(barPart<QToolButton>(bar, "play"));
        QTRY_VERIFY(!player()->isPlaying());
        // The pointer rests where the film will be.
        QCursor::setPos(player()->screen()->geometry().center());
        player()->setFullScreenMode(true);
        QTRY_VERIFY(player()->isFullScreen());
        QElapsedTimer idle;
        idle.start();
        QVERIFY(bar->isVisible());
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);

        // A while without use (not less): only the film, at the screen's
        // size in pixels.
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY2(idle.elapsed() >= AutoHide::idleMsecs - 100, qPrintable(QString::number(idle.elapsed())));
        QCOMPARE(view->cursor().shape(), Qt::BlankCursor);
        const QScreen* screen = player()->screen();
        const QSize screenPixels = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
        QTRY_COMPARE((QSizeF(view->size()) * view->devicePixelRatioF()).toSize(), screenPixels);
        // The view shows a frame only when it was rendered at its own size.
        QTRY_VERIFY(litShare() > 0.5);

        // A key shows the bar; the pointer stays hidden while typing.
        QTest::keyClick(player(), Qt::Key_M);
        QVERIFY(bar->isVisible());
        QCOMPARE(view->cursor().shape(), Qt::BlankCursor);
        QTRY_COMPARE(barPart<QToolButton>(bar, "mute")->accessibleName(), QStringLiteral("Uključi zvuk"));

        // The mouse moves: the pointer is back too.
        QTest::mouseMove(view, view->rect().center() + QPoint(40, 30));
        QTRY_COMPARE(view->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(bar->isVisible());
        // Both stay while the pointer is over the bar, when the while is up...
        QTest::mouseMove(bar, bar->rect().center());
        bool looked = false;
        const AutoHide* autoHide = player()->findChild<AutoHide*>();
        QVERIFY(autoHide);
        const auto* idleTimer = autoHide->findChild<QTimer*>(QStringLiteral("idle"));
        QVERIFY(idleTimer);
        connect(idleTimer, &QTimer::timeout, this, [&] { looked = true; });
        QTRY_VERIFY(looked);
        QVERIFY(bar->isVisible());
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
        // ...and go once it rests on the film again.
        QTest::mouseMove(view, view->rect().center());
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(view->cursor().shape(), Qt::BlankCursor);

        // Leaving fullscreen brings back the bar and the pointer.
        QTest::keyClick(player(), Qt::Key_Escape);
        QVERIFY(!player()->isFullScreenMode());
        QVERIFY(bar->isVisible());
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(player()->geometry(), QRect(35, 30, 245, 240));
    }

    // From the call on, the GUI thread never waits for the player, whatever
    // it is asked to do.
    void noCallWaitsForThePlayer()
    {
        auto error = dismissNextMessage();
        waitingCalls.clear();
        playLongFilm();
        click(barPart<QToolButton>(bar(), "play"));
        QTRY_VERIFY(!player()->isPlaying());
        click(barPart<QToolButton>(bar(), "play"));
        QTRY_VERIFY(player()->isPlaying());
        QTest::mouseClick(barPart<QSlider>(bar(), "seek"), Qt::LeftButton, {}, grooveAt(barPart<QSlider>(bar(), "seek"), 0.5));
        QTRY_VERIFY(player()->position() > 15);
        click(barPart<QToolButton>(bar(), "mute"));
        player()->settings().setVolume(30);
        QCOMPARE(player()->settings().volume(), 30);
        QVERIFY(player()->droppedFrames() >= 0);
        // Another film over the playing one, then stopped, prepared and handed over.
        const QString clip = QStringLiteral(TEST_MEDIA_DIR "/clip.avi");
        player()->setURL(clip);
        QTRY_VERIFY(player()->duration() > 2 && player()->duration() < 4);
        click(barPart<QToolButton>(bar(), "stop"));
        QVERIFY(!player()->isPlaying());
        player()->prepare(clip);
        QTRY_VERIFY(playerPart<VideoView>(player())->holdsFrame());
        const int frames = player()->framesDrawn();
        player()->setURL(clip);
        QTRY_VERIFY(player()->framesDrawn() > frames + 3);
        player()->close();
        QVERIFY(!player()->isPlaying());
        QTRY_VERIFY(litShare() < 0.01);
        QVERIFY(!error->seen);
        QVERIFY2(waitingCalls.isEmpty(), qPrintable(waitingCalls.join(QStringLiteral(", "))));
    }

    // After a change of film only the new one's pictures are shown, never
    // what the one before left in the player.
    void aNewFilmShowsOnlyItsOwnPictures_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::newRow("the prepared film changed in the last seconds") << true;
        QTest::newRow("a playing film replaced") << false;
    }
    void aNewFilmShowsOnlyItsOwnPictures()
    {
        QFETCH(bool, prepared);
        QTemporaryDir dir;
        const QString red = dir.filePath(QStringLiteral("crveni.avi"));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("color=c=red:size=320x240:rate=25"), QStringLiteral("-t"), QStringLiteral("5"),
                         QStringLiteral("-c:v"), QStringLiteral("mpeg4"), red}));
        // The share of the frame shown that is red.
        const auto redShare = [this] {
            const QImage& frame = heldFrame(playerPart<VideoView>(player()));
            int reds = 0, all = 0;
            for (int y = 0; y < frame.height(); y += 4)
                for (int x = 0; x < frame.width(); x += 4, ++all) {
                    const QRgb p = frame.pixel(x, y);
                    reds += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90;
                }
            return all ? double(reds) / all : 0.0;
        };
        const QString clip = QStringLiteral(TEST_MEDIA_DIR "/clip.avi");
        const auto tick = [this](int m, int s) {
            fakeClock.set(10, m, s, 1);
            deliverTick();
        };
        if (prepared) {
            Form1->film = red;
            fakeClock.set(10, 14, 30);
            confirmTime(10, 15);
            tick(14, 57);
            QCOMPARE(player()->preparedURL(), red);
            QTRY_VERIFY(playerPart<VideoView>(player())->holdsFrame());
            QVERIFY(redShare() > 0.5);
            Form1->film = clip;
        } else {
            player()->setURL(red);
            QTRY_VERIFY(player()->framesDrawn() > 3 && redShare() > 0.5);
        }
        auto error = dismissNextMessage();
        const int before = player()->framesDrawn();
        int redFrames = 0;
        connect(player(), &MediaPlayer::frameDrawn, this, [&] { redFrames += redShare() > 0.2; });
        if (prepared)
            tick(15, 0);
        else
            player()->setURL(clip);
        QCOMPARE(player()->URL(), clip);
        QTRY_VERIFY(player()->framesDrawn() > before + 5);
        QCOMPARE(redFrames, 0);
        QVERIFY(litShare() > 0.5);
        QVERIFY(!error->seen);
    }

    // Stopped the moment it starts, before the player has said it began:
    // its late word of that does not bring the film back on screen.
    void aStopRightAfterTheStartStaysStopped()
    {
        int cameOn = 0;
        connect(player(), &MediaPlayer::filmOnScreenChanged, this, [&](bool on) { cameOn += on; });
        player()->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QCOMPARE(cameOn, 1);
        click(barPart<QToolButton>(bar(), "stop"));
        QVERIFY(!player()->isFilmOnScreen());
        // Nothing says when, or whether, that word comes: a film stopped
        // before it began may never be reported at all. Time for it to
        // come on a loaded machine.
        QTest::qWait(1500);
        QCOMPARE(cameOn, 1);
        QVERIFY(!player()->isFilmOnScreen());
        QVERIFY(!player()->isPlaying());
    }

    void everyControlHasAnAccessibleName()
    {
        const auto controls = playerPart<ControlBar>(player())->findChildren<QWidget*>();
        QVERIFY(controls.size() >= 7);
        for (QWidget* w : controls)
            if (qobject_cast<QToolButton*>(w) || qobject_cast<QSlider*>(w) || qobject_cast<QLabel*>(w))
                QVERIFY2(!QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty(),
                         w->metaObject()->className());
    }

    // Play with nothing on screen plays the film chosen in the window, else
    // the one that played last; with neither, it offers the file dialog.
    void playWithNothingOnScreen_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("plays");
        const QString clip = QStringLiteral(TEST_MEDIA_DIR "/clip.avi"), other = QStringLiteral(TEST_MEDIA_DIR "/long.avi");
        QTest::newRow("chosen") << clip << QString() << clip;
        QTest::newRow("chosen after another played") << clip << other << clip;
        QTest::newRow("the last again") << QString() << other << other;
        QTest::newRow("nothing: the dialog") << QString() << QString() << QString();
    }
    void playWithNothingOnScreen()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, last);
        QFETCH(QString, plays);
        if (!last.isEmpty()) {
            player()->setURL(last);
            QTRY_VERIFY(player()->framesDrawn() > 0);
            click(barPart<QToolButton>(bar(), "stop"));
            QVERIFY(!player()->isShowingFilm());
        }
        Form1->film = chosen;
        auto dialog = answerFileDialog(QString());
        auto error = dismissNextError();
        const int before = player()->framesDrawn();
        click(barPart<QToolButton>(bar(), "play"));
        if (plays.isEmpty()) {
            QTRY_VERIFY(dialog->seen);
            QVERIFY(!player()->isShowingFilm());
        } else {
            QTRY_VERIFY(player()->framesDrawn() > before && player()->isPlaying());
            QCOMPARE(player()->URL(), plays);
            QVERIFY(!dialog->seen);
        }
        QVERIFY(!error->seen);
    }

    // A film whose sound is heard nowhere (no sound server, no card: the
    // player falls back to the output that plays nothing) says so over its
    // picture, once; a film without sound says nothing of it.
    void noSoundOutputIsSaidOverThePicture_data()
    {
        QTest::addColumn<QString>("film");
        QTest::addColumn<bool>("said");
        QTest::newRow("with sound") << QStringLiteral(TEST_MEDIA_DIR "/clip.avi") << true;
        QTest::newRow("without sound") << QStringLiteral(TEST_MEDIA_DIR "/long.avi") << false;
    }
    void noSoundOutputIsSaidOverThePicture()
    {
        QFETCH(QString, film);
        QFETCH(bool, said);
        if (QFileInfo::exists(QStringLiteral("/dev/snd")))
            QSKIP("this machine has a sound card: the player finds an output");
        // Nor a sound server of the session the test runs in.
        qputenv("PULSE_SERVER", "unix:/nonexistent");
        qputenv("PIPEWIRE_REMOTE", "nonexistent");
        auto* note = player()->findChild<QLabel*>(QStringLiteral("soundNote"));
        QVERIFY(note);
        auto error = dismissNextError();
        player()->setURL(film);
        QTRY_VERIFY(player()->framesDrawn() > 3 && player()->position() > 0.5);
        QVERIFY(!error->seen);
        if (!said) {
            QVERIFY(!note->isVisible());
            click(barPart<QToolButton>(bar(), "stop"));
            return;
        }
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Zvuk se ne čuje: nema zvučnog izlaza."));
        // On the screen, over the picture: white letters on dark.
        VideoView* view = playerPart<VideoView>(player());
        const QPoint at = view->mapToGlobal(QPoint(0, 0));
        const auto noteOnScreen = [&] {
            const QImage strip = view->screen()->grabWindow(0, at.x(), at.y(), view->width(), note->height()).toImage();
            int white = 0, dark = 0;
            for (int y = 0; y < strip.height(); ++y)
                for (int x = 0; x < strip.width(); ++x) {
                    const int grey = qGray(strip.pixel(x, y));
                    white += grey > 200;
                    dark += grey < 60;
                }
            return white > 20 && dark > strip.width() * strip.height() / 2;
        };
        QTRY_VERIFY(noteOnScreen());
        // Gone with the film.
        click(barPart<QToolButton>(bar(), "stop"));
        QVERIFY(!note->isVisible());
    }
};

PUSTIFILM_TEST_MAIN(PlayerTest)
#include "tst_player.moc"
