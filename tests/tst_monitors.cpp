// Two monitors side by side that only Xinerama tells apart, as one X
// screen laid over both gives them: the time window and a fullscreen film
// go to the monitor the main window is on, under a real window manager.

#include "support.h"

#include "player/MediaPlayer.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QWindow>

namespace {
const QString bars = QStringLiteral(TEST_MEDIA_DIR "/bars.avi");
const QRect left(0, 0, 1280, 800);
const QRect right(1280, 0, 1280, 800);

// The film's colours, not the desktop's greys or black.
bool colourful(QRgb pixel)
{
    const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return high - low > 80;
}
} // namespace

class MonitorsTest : public FormsFixture {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Two monitors as the X server shows them.
        QProcess info;
        info.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-ext"), QStringLiteral("XINERAMA")});
        QVERIFY(info.waitForFinished(guardMsecs));
        QVERIFY2(info.readAllStandardOutput().contains("head #1: 1280x800 @ 1280,0"), "not two monitors side by side");
    }

    void theMainWindowsMonitorGetsThem_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRect>("monitor");
        QTest::newRow("the left monitor") << QPoint(100, 100) << left;
        QTest::newRow("the right monitor") << QPoint(1500, 100) << right;
    }
    void theMainWindowsMonitorGetsThem()
    {
        QFETCH(QPoint, at);
        QFETCH(QRect, monitor);
        Form1->windowHandle()->setFramePosition(at);
        QTRY_VERIFY2(monitor.contains(Form1->frameGeometry()), qPrintable(QStringLiteral("main window at %1,%2")
                                                                           .arg(Form1->frameGeometry().x())
                                                                           .arg(Form1->frameGeometry().y())));

        click(Form1->Button2);
        QTRY_VERIFY(Form2->isVisible() && Form2->windowHandle() && Form2->windowHandle()->isExposed());
        QTRY_VERIFY2(monitor.contains(Form2->frameGeometry()),
                     qPrintable(QStringLiteral("time window at %1,%2").arg(Form2->frameGeometry().x()).arg(Form2->frameGeometry().y())));
        // Two hours on: nothing starts while the test looks.
        Form2->satSpin->setValue((fakeClock.time.time().hour() + 2) % 24);
        auto seen = dismissNextMessage();
        click(Form2->Button1);
        QTRY_VERIFY(seen->seen && Form1->isEnabled());

        guarded([] { Form1->plejer->setURL(bars); });
        QTRY_VERIFY(Form1->plejer->framesDrawn() > 0);
        guarded([] { Form1->plejer->setFullScreenMode(true); });
        MediaPlayer* player = Form1->plejer;
        QTRY_COMPARE(player->frameGeometry(), monitor);
        // As the X server shows it: the film fills that monitor, the other
        // shows the desktop.
        QVERIFY(!QApplication::activeModalWidget());
        const QRect other = monitor == left ? right : left;
        QTRY_VERIFY(colourful(QGuiApplication::primaryScreen()->grabWindow(0, monitor.center().x(), monitor.center().y(), 1, 1)
                                  .toImage()
                                  .pixel(0, 0)));
        QVERIFY(!colourful(QGuiApplication::primaryScreen()->grabWindow(0, other.center().x(), other.center().y(), 1, 1)
                               .toImage()
                               .pixel(0, 0)));
        guarded([] { Form1->plejer->setFullScreenMode(false); });
        guarded([] { Form1->plejer->close(); });
    }
};

PUSTIFILM_TEST_MAIN(MonitorsTest)
#include "tst_monitors.moc"
