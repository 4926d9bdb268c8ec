// Out of sight, minimised or wholly covered, the armed scheduler wakes only
// for what it must do and the countdown is left unpainted; seen again, it
// catches up at once. Under a window manager, as a user hides windows.

#include "support.h"
#include "process.h"

#include "player/MediaPlayer.h"
#include "support/ClockWatch.h"
#include "windows/ArmedPanel.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>

#include <xcb/xcb.h>

#include <ctime>

namespace {

// Low-priority events posted before it, a repaint's request among them,
// have been delivered once this one is.
class LastInQueue : public QObject {
public:
    bool delivered = false;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        delivered = true;
        return true;
    }
};

// The X server's events for the program up to now have been read and
// passed through its filters once a property change of the test's own on
// a window comes back: the server sends a client its events in order.
class XRoundTrip : public QAbstractNativeEventFilter {
public:
    bool back = false;
    xcb_window_t window = 0;
    xcb_atom_t atom = 0;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            back = back || (property->window == window && property->atom == atom);
        }
        return false;
    }
};

} // namespace

// Changes a property of the test's own on the window, through the program's
// connection to the X server; returns the property's atom (0 without X).
unsigned long changeTestProperty(unsigned long window);

class UnseenTest : public FormsFixture {
    Q_OBJECT
    const QString film = QStringLiteral(TEST_MEDIA_DIR "/clip.avi");
    std::unique_ptr<QWidget> cover;
    int countdownPaints = 0;

    static bool hasWindowManager()
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        return xprop.waitForFinished(guardMsecs) && xprop.readAllStandardOutput().contains("window id");
    }

    QLabel* countdown() { return Form1->armedPanel()->findChild<QLabel*>(QStringLiteral("countdown")); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == countdown())
            ++countdownPaints;
        return false;
    }

    // A tick as the timer gives it, through its own path: the wait after
    // it is worked out from the clock's reading. Its signal, from the event
    // loop: a late word from the X server on the window's sight restarts
    // the timer, which would then never fire a start of the test's.
    void tickAt(int h, int m, int s)
    {
        fakeClock.set(h, m, s, 1);
        QSignalSpy fired(Form1->Timer1, &QTimer::timeout);
        QVERIFY(QMetaObject::invokeMethod(Form1->Timer1, "timeout", Qt::QueuedConnection));
        QTRY_COMPARE(fired.count(), 1);
    }

    // What the program has been told of the windows' sight up to now, it
    // has heard.
    void xServerCaughtUp()
    {
        XRoundTrip trip;
        trip.window = xcb_window_t(Form1->winId());
        QCoreApplication::instance()->installNativeEventFilter(&trip);
        trip.atom = xcb_atom_t(changeTestProperty(trip.window));
        const bool back = trip.atom && QTest::qWaitFor([&] { return trip.back; }, guardMsecs);
        QCoreApplication::instance()->removeNativeEventFilter(&trip);
        QVERIFY(back);
    }

    // A repaint asked for up to now has been done (or left for a window
    // that is not exposed).
    void pendingPaintsDone()
    {
        LastInQueue last;
        QCoreApplication::postEvent(&last, new QEvent(QEvent::User), Qt::LowEventPriority);
        QTRY_VERIFY(last.delivered);
    }

    void armFor(int h, int m, int s, int setHour, int setMinute)
    {
        guarded([this] { Form1->takeFilm(QUrl::fromLocalFile(film)); });
        fakeClock.set(h, m, s, 1);
        confirmTime(setHour, setMinute);
        QVERIFY(Form1->isArmed());
        // A window manager has taken the window, framed it.
        if (hasWindowManager())
            QTRY_VERIFY(Form1->frameGeometry() != Form1->geometry());
        // Seen: a tick every second, just past each whole one.
        QCOMPARE(Form1->Timer1->interval(), 1000);
    }

    // As a user does it: minimised through the window manager, or another
    // window over all of the main window, or over a part of it.
    void putOutOfSight(const QString& how)
    {
        if (how == QLatin1String("minimised")) {
            xdotool({QStringLiteral("windowminimize"), QString::number(Form1->winId())});
            QTRY_VERIFY(Form1->isMinimized());
            return;
        }
        cover = std::make_unique<QWidget>();
        cover->setWindowTitle(QStringLiteral("cover"));
        cover->setAutoFillBackground(true);
        cover->setPalette(QPalette(Qt::darkCyan));
        const QRect main = Form1->frameGeometry();
        if (how == QLatin1String("covered")) {
            cover->setGeometry(Form1->screen()->availableGeometry());
            if (hasWindowManager())
                cover->showMaximized();
            else
                cover->show();
        } else {
            cover->setGeometry(QRect(main.center(), QSize(200, 200)));
            cover->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(cover.get(), guardMsecs));
        cover->raise();
        if (how == QLatin1String("covered"))
            QTRY_VERIFY(cover->frameGeometry().contains(main));
    }

    void bringBack(const QString& how)
    {
        if (how == QLatin1String("minimised"))
            xdotool({QStringLiteral("windowactivate"), QString::number(Form1->winId())});
        else
            cover->hide();
    }

private slots:
    void cleanup()
    {
        cover.reset();
        destroyForms();
    }

    void outOfSightItWakesOnlyForTheMinute_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("minimised") << "minimised";
        QTest::newRow("covered by another window") << "covered";
    }
    void outOfSightItWakesOnlyForTheMinute()
    {
        QFETCH(QString, how);
        if (how == QLatin1String("minimised") && !hasWindowManager())
            QSKIP("minimising takes a window manager");
        armFor(14, 36, 20, 14, 37);
        putOutOfSight(how);
        // Next, the moment the film is opened, three seconds before it.
        QTRY_COMPARE(Form1->Timer1->interval(), 37000);
        countdown()->installEventFilter(this);
        countdownPaints = 0;
        const QString unseen = countdown()->text();
        tickAt(14, 36, 57);
        QCOMPARE(Form1->plejer->preparedURL(), film);
        QCOMPARE(Form1->Timer1->interval(), 3000);
        QCOMPARE(countdown()->text(), unseen);
        pendingPaintsDone();
        QCOMPARE(countdownPaints, 0);
        // The minute itself: the film shows, and the window with it.
        tickAt(14, 37, 0);
        QTRY_VERIFY(Form1->plejer->isFilmOnScreen());
        QCOMPARE(Form1->plejer->URL(), film);
        QTRY_VERIFY(!Form1->isMinimized() && Form1->isActiveWindow());
        QVERIFY(!Form1->isArmed());
    }

    // Out of sight, any other minute's wake is the next whole minute.
    void outOfSightTheWakeIsTheNextMinute()
    {
        armFor(9, 0, 30, 14, 37);
        putOutOfSight(QStringLiteral("covered"));
        QTRY_COMPARE(Form1->Timer1->interval(), 30000);
        tickAt(9, 1, 0);
        QCOMPARE(Form1->Timer1->interval(), 60000);
        QVERIFY(Form1->plejer->preparedURL().isEmpty());
    }

    // The wake before the set minute knows the minute after a change of
    // the zone's offset.
    void outOfSightTheSpringChangeKeepsTheWakeBeforeTheMinute()
    {
        guarded([this] { Form1->takeFilm(QUrl::fromLocalFile(film)); });
        // Europe/Belgrade, 29 March 2026: 01:59 is followed by 03:00.
        fakeClock.time = QDateTime(QDate(2026, 3, 29), QTime(1, 50, 0, 1));
        confirmTime(3, 0);
        QVERIFY(Form1->isArmed());
        fakeClock.time = QDateTime(QDate(2026, 3, 29), QTime(1, 59, 20, 1));
        putOutOfSight(QStringLiteral("covered"));
        QTRY_COMPARE(Form1->Timer1->interval(), 37000);
    }

    void seenAgainItCatchesUpAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("outOfSight");
        QTest::newRow("minimised") << "minimised" << true;
        QTest::newRow("covered by another window") << "covered" << true;
        QTest::newRow("a part covered") << "part" << false;
    }
    void seenAgainItCatchesUpAtOnce()
    {
        QFETCH(QString, how);
        if (how == QLatin1String("minimised") && !hasWindowManager())
            QSKIP("minimising takes a window manager");
        QFETCH(bool, outOfSight);
        armFor(14, 30, 0, 14, 37);
        QCOMPARE(countdown()->text(), QStringLiteral("za 7 min 0 s"));
        putOutOfSight(how);
        if (outOfSight) {
            QTRY_VERIFY(Form1->Timer1->interval() > 1000);
        } else {
            // What shows of it is still seen changing, whatever the X server
            // has said of the cover.
            xServerCaughtUp();
            tickAt(14, 30, 1);
            QCOMPARE(Form1->Timer1->interval(), 1000);
            QCOMPARE(countdown()->text(), QStringLiteral("za 6 min 59 s"));
        }
        fakeClock.set(14, 31, 10, 1);
        bringBack(how);
        QTRY_COMPARE(countdown()->text(), QStringLiteral("za 5 min 50 s"));
        QTRY_COMPARE(Form1->Timer1->interval(), 1000);
        QVERIFY(Form1->isArmed());
    }

    // The wall clock set under a scheduler that waits out of sight: it
    // looks at once, and a clock set into the minute starts the film.
    void aClockSetWakesItAtOnce()
    {
        ClockWatch watch;
        QSignalSpy said(&watch, &ClockWatch::clockSet);
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // To the time it is: nothing moves but the news of a setting.
        if (clock_settime(CLOCK_REALTIME, &now) != 0)
            QSKIP("the system clock cannot be set here (needs the right to set it)");
        QTRY_COMPARE(said.count(), 1);

        armFor(14, 30, 0, 14, 37);
        putOutOfSight(QStringLiteral("covered"));
        QTRY_VERIFY(Form1->Timer1->interval() > 1000);
        QSignalSpy fired(Form1->Timer1, &QTimer::timeout);
        fakeClock.set(14, 37, 0, 500);
        clock_gettime(CLOCK_REALTIME, &now);
        QCOMPARE(clock_settime(CLOCK_REALTIME, &now), 0);
        QTRY_VERIFY(Form1->plejer->isFilmOnScreen());
        QCOMPARE(fired.count(), 0);
        QVERIFY(!Form1->isArmed());
    }
};

int main(int argc, char** argv)
{
    // Local time as in Serbia, with its daylight-saving changes.
    qputenv("TZ", "Europe/Belgrade");
    tzset();
    Application app(argc, argv);
    UnseenTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_unseen.moc"

// Last, as the X headers define None, Bool and more as macros.
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

unsigned long changeTestProperty(unsigned long window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return 0;
    const Atom atom = XInternAtom(display, "_PUSTIFILM_TEST_ROUND_TRIP", False);
    const long value = 1;
    XChangeProperty(display, Window(window), atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XFlush(display);
    return atom;
}
