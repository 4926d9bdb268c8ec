// The embedded player on real files: frames on screen, time advancing,
// its control bar, fullscreen, and stopping on close.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/VideoView.h"

#include <QLabel>
#include <QSlider>
#include <QToolButton>

class PlayerTest : public FormsFixture {
    Q_OBJECT
    MediaPlayer* player() { return Form1->plejer; }

    // The share of non-black pixels in what the view itself draws (not
    // what the idle area says over it).
    double litShare()
    {
        QImage shot(player()->videoView()->size(), QImage::Format_RGB32);
        player()->videoView()->render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        int lit = 0;
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                lit += qGray(shot.pixel(x, y)) > 40;
        return double(lit) / ((shot.height() / 4 + 1) * (shot.width() / 4 + 1));
    }

private slots:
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
        QTRY_VERIFY_WITH_TIMEOUT(player()->framesDrawn() > 10, 10000);
        QVERIFY(player()->isPlaying());
        QTRY_VERIFY(player()->position() > 0.3);
        QVERIFY(qAbs(player()->duration() - 2.5) < 1);
        QVERIFY(litShare() > 0.5);
        QVERIFY(player()->controlBar()->timeLabel()->text().endsWith(QLatin1String("/ 0:02"))
                || player()->controlBar()->timeLabel()->text().endsWith(QLatin1String("/ 0:03")));

        player()->close();
        QTRY_VERIFY(!player()->isPlaying());
        QVERIFY(player()->URL().isEmpty());
        QTRY_VERIFY(litShare() < 0.01);
        const int frames = player()->framesDrawn();
        QTest::qWait(200);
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
        ControlBar* bar = player()->controlBar();
        QCOMPARE(bar->playButton()->accessibleName(), QStringLiteral("Pauza"));
        click(bar->playButton());
        QTRY_VERIFY(!player()->isPlaying());
        QCOMPARE(bar->playButton()->accessibleName(), QStringLiteral("Pusti"));
        // A last report may still be on its way: paused means not moving on.
        const double at = player()->position();
        QTest::qWait(300);
        QVERIFY(player()->position() - at < 0.1);
        click(bar->playButton());
        QTRY_VERIFY(player()->position() > at);

        click(bar->stopButton());
        QTRY_VERIFY(!player()->isPlaying());
        // Play after stop starts the same film again.
        click(bar->playButton());
        QTRY_VERIFY(player()->isPlaying());
    }

    void volumeAndMuteShowInTheBar()
    {
        ControlBar* bar = player()->controlBar();
        player()->settings().setVolume(40);
        QCOMPARE(bar->volumeSlider()->value(), 40);
        bar->volumeSlider()->setValue(70);
        QCOMPARE(player()->settings().volume(), 70);
        click(bar->muteButton());
        QTRY_COMPARE(bar->muteButton()->accessibleName(), QStringLiteral("Uključi zvuk"));
        player()->setFocus();
        QTest::keyClick(player(), Qt::Key_M);
        QTRY_COMPARE(bar->muteButton()->accessibleName(), QStringLiteral("Isključi zvuk"));
    }

    void fullScreenAndBack()
    {
        player()->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QTRY_VERIFY(player()->framesDrawn() > 0);
        click(player()->controlBar()->fullScreenButton());
        QVERIFY(player()->isFullScreenMode());
        QTRY_VERIFY(player()->isWindow() && player()->isFullScreen());
        QTRY_VERIFY(player()->videoView()->width() > 245);
        QTest::keyClick(player(), Qt::Key_Escape);
        QVERIFY(!player()->isFullScreenMode());
        QVERIFY(!player()->isWindow());
        QCOMPARE(player()->geometry(), QRect(35, 30, 245, 240));
        QTest::mouseDClick(player()->videoView(), Qt::LeftButton);
        QVERIFY(player()->isFullScreenMode());
        QTest::keyClick(player(), Qt::Key_F);
        QVERIFY(!player()->isFullScreenMode());
        QVERIFY(player()->isPlaying());
    }

    void everyControlHasAnAccessibleName()
    {
        const auto controls = player()->controlBar()->findChildren<QWidget*>();
        QVERIFY(controls.size() >= 7);
        for (QWidget* w : controls)
            if (qobject_cast<QToolButton*>(w) || qobject_cast<QSlider*>(w) || qobject_cast<QLabel*>(w))
                QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
    }
};

PUSTIFILM_TEST_MAIN(PlayerTest)
#include "tst_player.moc"
