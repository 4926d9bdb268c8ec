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
// Neither Xvfb nor Xorg's dummy driver has DPMS: this stands in for an X
// server's DPMS, for the program's calls and the test's alike.
void standInForDpms(bool on);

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
        QTest::addColumn<bool>("dpmsStoodInFor");
        QTest::newRow("X screen saver") << false << false << false;
        QTest::newRow("X screen saver and the desktop's service") << true << false << false;
        QTest::newRow("X screen saver and DPMS") << false << true << false;
        QTest::newRow("X screen saver and DPMS stood in for") << false << true << true;
    }
    void screenWakesAtTheMinute()
    {
        QFETCH(bool, desktopService);
        QFETCH(bool, dpms);
        QFETCH(bool, dpmsStoodInFor);
        standInForDpms(dpmsStoodInFor);
        const auto realDpms = qScopeGuard([] { standInForDpms(false); });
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

// An X server's DPMS state, as the stand-in keeps it.
struct {
    bool on = false;
    bool enabled = false;
    CARD16 level = DPMSModeOn;
} dpmsStandIn;

}

void standInForDpms(bool on) { dpmsStandIn = {on, false, DPMSModeOn}; }

// libXext's DPMS calls, the program's and the test's, linked through these.
extern "C" {
Bool __real_DPMSQueryExtension(Display*, int*, int*);
Bool __real_DPMSCapable(Display*);
Status __real_DPMSInfo(Display*, CARD16*, BOOL*);
Status __real_DPMSEnable(Display*);
Status __real_DPMSForceLevel(Display*, CARD16);

Bool __wrap_DPMSQueryExtension(Display* display, int* event, int* error)
{
    if (!dpmsStandIn.on)
        return __real_DPMSQueryExtension(display, event, error);
    *event = *error = 0;
    return True;
}
Bool __wrap_DPMSCapable(Display* display) { return dpmsStandIn.on ? True : __real_DPMSCapable(display); }
Status __wrap_DPMSInfo(Display* display, CARD16* level, BOOL* enabled)
{
    if (!dpmsStandIn.on)
        return __real_DPMSInfo(display, level, enabled);
    *level = dpmsStandIn.level;
    *enabled = dpmsStandIn.enabled;
    return True;
}
Status __wrap_DPMSEnable(Display* display)
{
    if (!dpmsStandIn.on)
        return __real_DPMSEnable(display);
    dpmsStandIn.enabled = true;
    return True;
}
Status __wrap_DPMSForceLevel(Display* display, CARD16 level)
{
    if (!dpmsStandIn.on)
        return __real_DPMSForceLevel(display, level);
    // A server refuses a level while DPMS is off.
    if (!dpmsStandIn.enabled)
        return False;
    dpmsStandIn.level = level;
    return True;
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

