// No screen saver over a playing film, and a blanked screen woken when the
// film is due: read from the X server itself.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QToolButton>

// Seen from the test's own connection to the X server, as another program
// would see them.
bool saverOn();
void blankAfter(int secs);
bool hasDpms();
void putMonitorToSleep();
bool monitorOn();

// The desktop's screen saver service, as KDE's or Xfce's: it notes what it
// is told.
class StandInScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;

public slots:
    uint Inhibit(const QString&, const QString&)
    {
        calls << QStringLiteral("Inhibit");
        return 1;
    }
    void UnInhibit(uint) { calls << QStringLiteral("UnInhibit"); }
    void SimulateUserActivity() { calls << QStringLiteral("SimulateUserActivity"); }
    bool SetActive(bool on)
    {
        calls << QStringLiteral("SetActive(%1)").arg(on ? QStringLiteral("true") : QStringLiteral("false"));
        return !on;
    }
};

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

    // Nobody at the keys while armed: the screen has blanked (and the
    // monitor slept) by the minute, and wakes with the film.
    void screenWakesAtTheMinute_data()
    {
        QTest::addColumn<bool>("desktopService");
        QTest::addColumn<bool>("dpms");
        QTest::newRow("X screen saver") << false << false;
        QTest::newRow("X screen saver and the desktop's service") << true << false;
        QTest::newRow("X screen saver and DPMS") << false << true;
    }
    void screenWakesAtTheMinute()
    {
        QFETCH(bool, desktopService);
        QFETCH(bool, dpms);
        if (dpms && !hasDpms())
            QSKIP("this X server has no DPMS");
        const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
        const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
        StandInScreenSaver standIn;
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("standin"));
        const auto offTheBus = qScopeGuard([&] {
            bus.unregisterObject(path);
            bus.unregisterService(service);
        });
        if (desktopService) {
            QVERIFY(bus.registerService(service));
            QVERIFY(bus.registerObject(path, &standIn, QDBusConnection::ExportAllSlots));
        }
        blankAfter(2);

        Form1->film = QStringLiteral(TEST_MEDIA_DIR "/long.avi");
        fakeClock.set(10, 14, 30);
        confirmTime(10, 15);
        // Opened out of sight, as before every minute.
        fakeClock.set(10, 14, 57, 1);
        deliverTick();
        QTRY_VERIFY_WITH_TIMEOUT(saverOn(), 8000);
        if (dpms) {
            putMonitorToSleep();
            QVERIFY(!monitorOn());
        }
        QTest::qWait(200);
        QVERIFY(saverOn());
        QCOMPARE(standIn.calls, QStringList());

        fakeClock.set(10, 15, 0, 1);
        QElapsedTimer sinceTheMinute;
        sinceTheMinute.start();
        deliverTick();
        QTRY_VERIFY_WITH_TIMEOUT(!saverOn(), 1000);
        if (dpms)
            QTRY_VERIFY_WITH_TIMEOUT(monitorOn(), 1000);
        const QString asked = QStringLiteral("SetActive(false)");
        if (desktopService)
            QTRY_VERIFY_WITH_TIMEOUT(standIn.calls.contains(asked), 1000);
        QVERIFY2(sinceTheMinute.elapsed() < 1000, qPrintable(QString::number(sinceTheMinute.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(Form1->plejer->isPlaying() && Form1->plejer->framesDrawn() > 0, 10000);
        // The hold goes to the desktop's service where there is one, and it
        // keeps its own saver off; else the X server's stays off.
        if (desktopService) {
            QTRY_VERIFY(standIn.calls.contains(QStringLiteral("Inhibit")));
            QTest::qWait(100);
            QCOMPARE(standIn.calls.size(), 3);
            QCOMPARE(standIn.calls.constFirst(), QStringLiteral("SimulateUserActivity"));
            QCOMPARE(standIn.calls.count(asked), 1);
        } else {
            for (int i = 0; i < 7; ++i) {
                QTest::qWait(450);
                QVERIFY(!saverOn());
            }
        }
        if (dpms)
            QVERIFY(monitorOn());
    }
};

PUSTIFILM_TEST_MAIN(SaverTest)
#include "tst_saver.moc"

// Last, as the X headers define None, Bool and more as macros.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace {

Display* xDisplay()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

}

bool saverOn()
{
    static XScreenSaverInfo* info = XScreenSaverAllocInfo();
    Display* display = xDisplay();
    return display && info && XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)
           && info->state == ScreenSaverOn;
}

void blankAfter(int secs)
{
    XSetScreenSaver(xDisplay(), secs, 0, DefaultBlanking, DefaultExposures);
    XFlush(xDisplay());
}

bool hasDpms()
{
    int event = 0, error = 0;
    return xDisplay() && DPMSQueryExtension(xDisplay(), &event, &error) && DPMSCapable(xDisplay());
}

void putMonitorToSleep()
{
    DPMSEnable(xDisplay());
    DPMSForceLevel(xDisplay(), DPMSModeOff);
    XSync(xDisplay(), False);
}

bool monitorOn()
{
    CARD16 level = DPMSModeOff;
    BOOL enabled = False;
    return DPMSInfo(xDisplay(), &level, &enabled) && level == DPMSModeOn;
}

