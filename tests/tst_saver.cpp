// No screen saver over a playing film, and a blanked screen woken when the
// film is due: read from the X server itself.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QScopeGuard>
#include <QToolButton>

// Seen from the test's own connection to the X server, as another program
// would see them.
bool saverOn();
// Since the last input, or the last reset of the saver, as the X server
// counts it.
unsigned long idleMsecs();
// The X server has done all the program has asked of it so far.
void syncProgramsDisplay();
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
    // The test's own calls, which come after whatever the program sent
    // before them.
    int marks = 0;

public slots:
    void Mark() { ++marks; }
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

    // All the program queued up to now has run, and what it asked of the X
    // server and the desktop's service (when there is one) has reached them.
    void programCaughtUp(StandInScreenSaver* service)
    {
        bool ran = false;
        QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(ran);
        syncProgramsDisplay();
        if (!service)
            return;
        // Through the program's own connection: the bus keeps its order.
        const int marks = service->marks;
        QVERIFY(QDBusConnection::sessionBus().send(
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                                           QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Mark"))));
        QTRY_COMPARE(service->marks, marks + 1);
    }

    // Well past the saver's timeout with nobody at the keys, as the X
    // server counts it: by then it would have put the saver on. (It runs a
    // timer that is due before it takes the next request.)
    void wellPastTheTimeout(int secs)
    {
        QTRY_VERIFY(idleMsecs() >= unsigned(secs * 1000 + 1500));
    }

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
        QTRY_VERIFY(Form1->plejer->isPlaying() && Form1->plejer->framesDrawn() > 0);
        // Counted from now, as if someone had just touched the keys: a slow
        // build may have let the saver start before the film did.
        QCOMPARE(QProcess::execute(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("reset")}), 0);
        QVERIFY(idleMsecs() < 3000);
        wellPastTheTimeout(3);
        QVERIFY(Form1->plejer->isPlaying());
        QVERIFY(!saverOn());
        // Stopped: the screen may blank again.
        click(barPart<QToolButton>(playerPart<ControlBar>(Form1->plejer), "stop"));
        QTRY_VERIFY(saverOn());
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
        StandInScreenSaver* const standInThere = desktopService ? &standIn : nullptr;
        blankAfter(2);

        Form1->film = QStringLiteral(TEST_MEDIA_DIR "/long.avi");
        fakeClock.set(10, 14, 30);
        confirmTime(10, 15);
        QTRY_VERIFY(saverOn());
        if (dpms) {
            putMonitorToSleep();
            QVERIFY(!monitorOn());
        }
        // Opened out of sight, as before every minute, and nothing woken
        // for it.
        fakeClock.set(10, 14, 57, 1);
        deliverTick();
        QCOMPARE(Form1->plejer->preparedURL(), Form1->film);
        programCaughtUp(standInThere);
        QVERIFY(saverOn());
        if (dpms)
            QVERIFY(!monitorOn());
        QCOMPARE(standIn.calls, QStringList());

        // Woken from the event loop's next turn after the minute's tick:
        // what comes later is the machine's own delay, not the program's.
        fakeClock.set(10, 15, 0, 1);
        deliverTick();
        programCaughtUp(standInThere);
        QVERIFY(!saverOn());
        if (dpms)
            QVERIFY(monitorOn());
        const QString asked = QStringLiteral("SetActive(false)");
        if (desktopService) {
            QCOMPARE(standIn.calls.value(0), QStringLiteral("SimulateUserActivity"));
            // Asked once the service has answered the first call.
            QTRY_VERIFY(standIn.calls.contains(asked));
        }
        QTRY_VERIFY(Form1->plejer->isPlaying() && Form1->plejer->framesDrawn() > 0);
        // The hold goes to the desktop's service where there is one, and it
        // keeps its own saver off; else the X server's stays off.
        if (desktopService) {
            QTRY_VERIFY(standIn.calls.contains(QStringLiteral("Inhibit")));
            programCaughtUp(standInThere);
            QCOMPARE(standIn.calls.size(), 3);
            QCOMPARE(standIn.calls.constFirst(), QStringLiteral("SimulateUserActivity"));
            QCOMPARE(standIn.calls.count(asked), 1);
        } else {
            wellPastTheTimeout(2);
            QVERIFY(Form1->plejer->isPlaying());
            QVERIFY(!saverOn());
        }
        if (dpms)
            QVERIFY(monitorOn());
    }
};

PUSTIFILM_TEST_MAIN(SaverTest)
#include "tst_saver.moc"

// Last, as the X headers define None, Bool and more as macros.
#include <QtGui/qguiapplication_platform.h>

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

unsigned long idleMsecs()
{
    static XScreenSaverInfo* info = XScreenSaverAllocInfo();
    Display* display = xDisplay();
    return display && info && XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) ? info->idle : 0;
}

void syncProgramsDisplay()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->display())
        XSync(x11->display(), False);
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

