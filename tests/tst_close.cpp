// Closing the main window: a failing player close keeps it open; a good
// one stops the film and ends the program. (Last, since it ends the loop.)

#include "support.h"

#include "player/MediaPlayer.h"


class CloseTest : public FormsFixture {
    Q_OBJECT
private slots:
    void failedPlayerCloseKeepsTheWindowOpen()
    {
        failNextCall(PlayerCall::Stop);
        auto error = dismissNextMessage();
        QVERIFY(!Form1->close());
        QVERIFY(error->seen);
        QCOMPARE(error->icon, QMessageBox::Critical);
        QVERIFY(error->text.endsWith(QLatin1Char('.')));
        QVERIFY(Form1->isVisible());
        // The program goes on: a film still plays, and a later close works.
        Form1->plejer->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QTRY_VERIFY(Form1->plejer->framesDrawn() > 0);
    }

    void closingWhilePlayingStopsTheFilmAndEnds_data()
    {
        QTest::addColumn<bool>("timeWindowShown");
        QTest::newRow("playing") << false;
        QTest::newRow("time window shown, main window disabled") << true;
    }
    void closingWhilePlayingStopsTheFilmAndEnds()
    {
        QFETCH(bool, timeWindowShown);
        Form1->plejer->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QTRY_VERIFY(Form1->plejer->isPlaying());
        if (timeWindowShown) {
            click(Form1->Button2);
            QVERIFY(!Form1->isEnabled());
        }
        QVERIFY(Form1->close());
        QVERIFY(!Form1->isVisible());
        QTRY_VERIFY(!Form1->plejer->isPlaying());
        QVERIFY(Form1->plejer->URL().isEmpty());
        QVERIFY(!Form2->isVisible());
    }
};

PUSTIFILM_TEST_MAIN(CloseTest)
#include "tst_close.moc"
