// No screen saver over a playing film: read from the X server itself, with
// the saver set to start after three idle seconds.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"

#include <QProcess>
#include <QToolButton>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

bool saverOn()
{
    static Display* display = XOpenDisplay(nullptr);
    static XScreenSaverInfo* info = XScreenSaverAllocInfo();
    return display && info && XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)
           && info->state == ScreenSaverOn;
}

} // namespace

class SaverTest : public FormsFixture {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(QProcess::execute(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("3")}), 0);
    }

    void saverStaysOffWhileAFilmPlays()
    {
        Form1->film = QStringLiteral(TEST_MEDIA_DIR "/long.avi");
        fakeClock.set(10, 14, 30);
        confirmTime(10, 15);
        fakeClock.set(10, 15, 0, 1);
        deliverTick();
        QTRY_VERIFY_WITH_TIMEOUT(Form1->plejer->isPlaying() && Form1->plejer->framesDrawn() > 0, 10000);
        // Counted from now, as if someone had just touched the keys: a slow
        // build may have let the saver start before the film did.
        QCOMPARE(QProcess::execute(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("reset")}), 0);
        // Well past the saver's three seconds with nobody at the keys.
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(450);
            QVERIFY(!saverOn());
        }
        // Stopped: the screen may blank again.
        click(Form1->plejer->controlBar()->stopButton());
        QTRY_VERIFY_WITH_TIMEOUT(saverOn(), 8000);
    }
};

PUSTIFILM_TEST_MAIN(SaverTest)
#include "tst_saver.moc"
