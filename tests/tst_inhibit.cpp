// The screen saver and sleep holds, against small stand-ins for the desktop
// portal, the ScreenSaver service and logind on buses of the test's own, and
// against the X server's real screen saver.

#include "guard.h"

#include "windows/Inhibitor.h"

#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

// What a row expects to hold, as the services and the X server show it.
enum class Method { None, Portal, ScreenSaverService, XScreenSaver, Logind };

// Seen from a connection of their own to the X server, as another program
// would see them.
bool xScreenSaverOn();
// Milliseconds since the X server last saw input, or 0 when it cannot be asked. A wait for a large
// value then times out and fails the test instead of passing.
unsigned long xIdleMsecs();
void xActivateScreenSaver();

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString SaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString LogindService = QStringLiteral("org.freedesktop.login1");
const QString RequestPath = QStringLiteral("/org/freedesktop/portal/desktop/request");

// A message bus of the test's own, started before the application so that
// every connection the program makes goes to it.
class PrivateBus {
public:
    // Every early return leaves m_pid at 0, so a failed step shows up as isRunning() being false,
    // which main checks before it goes on. The environment variable is set only once the daemon
    // has answered.
    explicit PrivateBus(const char* variable)
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("services"))
            || !file.open(QIODevice::WriteOnly))
            return;
        // Each service the program looks for could be started on demand,
        // as on many desktops; starting one leaves a mark.
        for (const QString& name : {PortalService, SaverService, LogindService}) {
            // The file is named after the service and sits in the folder the configuration gives
            // as servicedir. QFile closes it at the end of each pass, so it is complete before the
            // daemon starts.
            QFile service(m_dir.filePath(QStringLiteral("services/%1.service").arg(name)));
            if (!service.open(QIODevice::WriteOnly))
                return;
            // The command leaves its mark and then only sleeps. It never takes the bus name, so a
            // program that did trigger the start would be kept waiting for an owner that does not
            // come.
            service.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/sh -c \"touch %2; exec sleep 5\"\n")
                              .arg(name, startedMark(name))
                              .toUtf8());
        }
        // Any client may own any name, as the stand-ins need.
        file.write(QStringLiteral("<busconfig>\n"
                                  "  <type>session</type>\n"
                                  "  <listen>unix:tmpdir=%1</listen>\n"
                                  "  <servicedir>%1/services</servicedir>\n"
                                  "  <auth>EXTERNAL</auth>\n"
                                  "  <policy context=\"default\">\n"
                                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                  "    <allow eavesdrop=\"true\"/>\n"
                                  "    <allow own=\"*\"/>\n"
                                  "  </policy>\n"
                                  "</busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        // QFile buffers what is written, so the file has to be closed before the daemon reads it.
        file.close();
        // With --fork the daemon goes on in the background and the started command ends, so pclose
        // below does not wait for the bus itself. Both values are printed to descriptor 1, the
        // pipe read here.
        const QByteArray command = "dbus-daemon --fork --print-address=1 --print-pid=1 --config-file='"
                                   + config.toLocal8Bit() + "'";
        FILE* out = popen(command.constData(), "r");
        if (!out)
            return;
        char address[512] = {}, pid[32] = {};
        // The address is read as the first line and the process id as the second. If either line
        // is missing, neither is kept.
        const bool read = fgets(address, sizeof address, out) && fgets(pid, sizeof pid, out);
        pclose(out);
        if (!read)
            return;
        m_address = QByteArray(address).trimmed();
        m_pid = QByteArray(pid).trimmed().toInt();
        // QtDBus reads the variable when it first opens the bus and keeps that connection, so this
        // must come before any use of sessionBus() or systemBus().
        qputenv(variable, m_address);
    }
    ~PrivateBus()
    {
        // Its socket gone first: the daemon removes it as it ends, which
        // would race the folder's removal and leave the folder behind.
        const QByteArray path = m_address.startsWith("unix:path=") ? m_address.mid(10).split(',').value(0) : QByteArray();
        // "unix:path=" is ten characters long, so "unix:path=/tmp/a,guid=1" gives "/tmp/a". An
        // address of another kind gives an empty path, and nothing is unlinked.
        if (!path.isEmpty())
            ::unlink(path.constData());
        // Without the check a bus that never started would call kill with 0, which signals the
        // test's whole process group.
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
    }
    bool isRunning() const { return m_pid > 0 && !m_address.isEmpty(); }
    // The service file's command and started() both rely on this name: the first touches it, the
    // second looks for the "started-" prefix.
    QString startedMark(const QString& name) const { return m_dir.filePath(QStringLiteral("started-") + name); }
    // The services the bus has started on demand.
    QStringList started() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral("started-*")}, QDir::Files);
    }
    QString address() const { return QString::fromLocal8Bit(m_address); }

private:
    // Made before the application, which would name it.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/tst_inhibit-XXXXXX")};
    QByteArray m_address;
    // Stays 0 until the daemon has reported its id; the destructor and isRunning() both take 0 as
    // no daemon.
    pid_t m_pid = 0;
};

// Both point at locals of main and are set before the tests run. The tests take the addresses from
// them and ask them what was started on demand.
PrivateBus* sessionBus = nullptr;
PrivateBus* systemBus = nullptr;

// org.freedesktop.portal.Inhibit. Can fail every call, as a portal whose
// desktop has no inhibiting does, or keep its answers until told.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    // One Inhibit call as it arrived, with the request path that was given for it.
    struct Call {
        QString window;
        uint flags;
        QString reason;
        QString handle;
    };
    // Failed calls are recorded too, which is why openHolds() takes them off again.
    QList<Call> calls;
    bool failing = false;
    bool keepingAnswers = false;
    QList<QDBusMessage> keptAnswers;

    void answerKept()
    {
        // The list is emptied before the first answer is sent, so a second call sends nothing
        // twice. With no kept answers this does nothing.
        for (const QDBusMessage& answer : std::exchange(keptAnswers, {}))
            QDBusConnection(QStringLiteral("fake")).send(answer);
    }

public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options)
    {
        // The path is made from the caller's unique name and the number of earlier calls: the
        // first call from ":1.5" gets ".../request/1_5/t0", the next one t1. The colon and dot
        // have to go, as an element of an object path may hold only letters, digits and
        // underscores.
        const QString handle = QStringLiteral("%1/%2/t%3")
                                   .arg(RequestPath, message().service().mid(1).replace(u'.', u'_'))
                                   .arg(calls.size());
        calls.append({window, flags, options.value(QStringLiteral("reason")).toString(), handle});
        // The error reply takes the place of the normal one, so the empty path returned here is
        // not sent.
        if (failing) {
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("no inhibiting here"));
            return {};
        }
        // A delayed reply keeps QtDBus from sending the return value. The answer is built now
        // because message() is valid only while the call is being handled; answerKept() sends it
        // later.
        if (keepingAnswers) {
            setDelayedReply(true);
            keptAnswers.append(message().createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        }
        return QDBusObjectPath(handle);
    }
};

// The portal's request objects, which give an inhibition back on Close.
class FakeRequests : public QDBusVirtualObject {
public:
    // The paths in the order they were closed. A path is added without checking that it was ever
    // given out, or that it was not closed before, so the tests compare both the path and the
    // count.
    QStringList closed;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves the message unhandled, so a call to any other method is not
        // counted as a release.
        if (message.interface() != QLatin1String("org.freedesktop.portal.Request")
            || message.member() != QLatin1String("Close"))
            return false;
        closed.append(message.path());
        connection.send(message.createReply());
        return true;
    }
};

// Hands out numbered cookies and writes down what comes back. It does not match the two lists
// itself; the tests compare them. The wake calls go to a list of their own, so they never count as
// holds.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    struct Call {
        QString application;
        QString reason;
        uint cookie;
    };
    QList<Call> calls;
    QList<uint> uninhibited;
    QStringList wakes;
    // The test's own calls, which come after whatever the program sent
    // before them.
    int marks = 0;

public slots:
    void Mark() { ++marks; }
    uint Inhibit(const QString& application, const QString& reason)
    {
        // The number of earlier calls makes each cookie different: 1000 for the first, 1001 for
        // the second. The test can so tell the returned cookie from a default 0.
        const uint cookie = 1000 + calls.size();
        calls.append({application, reason, cookie});
        return cookie;
    }
    void UnInhibit(uint cookie) { uninhibited.append(cookie); }
    void SimulateUserActivity() { wakes.append(QStringLiteral("SimulateUserActivity")); }
    bool SetActive(bool on)
    {
        wakes.append(on ? QStringLiteral("SetActive(true)") : QStringLiteral("SetActive(false)"));
        return !on;
    }
};

// logind's Manager: each inhibitor is the write end of a pipe whose read
// end the fake keeps, so it sees when the program closes it.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    struct Call {
        QString what, who, why, mode;
        // Owned by the fake and closed in its destructor, not when the program lets go of the
        // inhibitor.
        int readEnd;
    };
    QList<Call> calls;
    int marks = 0;

    ~FakeLogind() override
    {
        for (const Call& call : calls)
            close(call.readEnd);
    }
    bool isOpen(int i) const
    {
        // Nothing is ever written to the pipe, so poll returns 0 as long as some write end is
        // open. Once the last one is closed it reports POLLHUP, which needs no asking for, and
        // returns 1. The timeout of 0 makes this a look, not a wait.
        pollfd fd{calls[i].readEnd, POLLIN, 0};
        return poll(&fd, 1, 0) == 0;
    }
    int openCount() const
    {
        int open = 0;
        for (int i = 0; i < calls.size(); ++i)
            open += isOpen(i);
        return open;
    }

public slots:
    void Mark() { ++marks; }
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode)
    {
        int ends[2];
        // A call that gets no pipe is not recorded, so each entry in calls has a read end that can
        // be polled and closed.
        if (pipe(ends) != 0)
            return {};
        calls.append({what, who, why, mode, ends[0]});
        QDBusUnixFileDescriptor lock(ends[1]); // a copy of its own
        // If this end stayed open, the fake itself would keep the pipe alive and isOpen() would be
        // true for good, whatever the program closed.
        close(ends[1]);
        return lock;
    }
};

// The services a row puts on the buses, gone again with the row.
struct Services {
    FakePortal portal;
    FakeRequests requests;
    FakeScreenSaver saver;
    FakeLogind logind;
    // Looks up the connection that initTestCase opened under this name, so that has to run first.
    // It is not the connection sessionBus() returns, so calls between the two travel through the
    // daemon.
    QDBusConnection session{QStringLiteral("fake")};
    QDBusConnection system{QStringLiteral("fakesys")};
    QStringList names;
    QString saverPath;

    explicit Services(const QStringList& present, const QString& saverAt = QStringLiteral("/org/freedesktop/ScreenSaver"))
        : names(present), saverPath(saverAt)
    {
        for (const QString& name : names) {
            // Names go on the bus where the real services live: logind on the system bus, the
            // others on the session bus.
            QDBusConnection& bus = name == LogindService ? system : session;
            if (!bus.registerService(name))
                qWarning("could not own %s", qPrintable(name));
        }
        // The objects are registered in every row, whether or not their names are owned. Only the
        // names in present decide what can be found by name, while caughtUp() can still reach the
        // objects by unique name.
        session.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                               QDBusConnection::ExportAllSlots);
        // SubPath lets the one object answer for every handle below the request path, however many
        // the portal gives out.
        session.registerVirtualObject(RequestPath, &requests, QDBusConnection::SubPath);
        session.registerObject(saverPath, &saver, QDBusConnection::ExportAllSlots);
        system.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, QDBusConnection::ExportAllSlots);
    }
    ~Services()
    {
        // The connections outlive the row, so names and objects left on them would still be there
        // for the next one.
        for (const QString& name : names)
            (name == LogindService ? system : session).unregisterService(name);
        session.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        session.unregisterObject(RequestPath, QDBusConnection::UnregisterTree);
        session.unregisterObject(saverPath);
        system.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    }

    // The holds each service has given and not yet had back.
    int openHolds() const
    {
        // Failed portal calls gave nothing, so they cancel out. With one failed portal call and
        // one cookie not yet returned the sum is 1 - 1 - 0 + 1 - 0 + 0 = 1. A hold on the X
        // server's own saver is not counted here.
        return portal.calls.size() - (portal.failing ? portal.calls.size() : 0) - requests.closed.size()
               + saver.calls.size() - saver.uninhibited.size() + logind.openCount();
    }
    // Counts requests to inhibit, the failed ones included; releases, wakes and marks are left
    // out.
    int calls() const { return portal.calls.size() + saver.calls.size() + logind.calls.size(); }

    // What the program sent up to now has reached the services: a call of
    // the test's own through each of its connections comes after it.
    void caughtUp()
    {
        // The calls below go to unique names, so they arrive even in rows where no service name is
        // owned. The marks are compared with their earlier sum, as this may run more than once in
        // a row. A failed check ends only this function, but the test is still marked as failed.
        const int before = saver.marks + logind.marks;
        QVERIFY(QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
            session.baseService(), saverPath, SaverService, QStringLiteral("Mark"))));
        QVERIFY(QDBusConnection::systemBus().send(QDBusMessage::createMethodCall(
            system.baseService(), QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("Mark"))));
        QTRY_COMPARE(saver.marks + logind.marks, before + 2);
    }
};

// Waits for xset to end. A program that cannot be started gives a negative result, so that counts
// as failure too.
bool runXset(const QStringList& arguments) { return QProcess::execute(QStringLiteral("xset"), arguments) == 0; }

}

// Each test puts fake services on the buses, drives an Inhibitor and compares three things: what
// the services recorded, how often changed was emitted, and for the X server whether the saver is
// on. The Services object is made before the Inhibitor, so the names are there when it asks and
// the objects still there when it is destroyed.
class TestInhibit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QDBusConnection::connectToBus(sessionBus->address(), QStringLiteral("fake")).isConnected());
        QVERIFY(QDBusConnection::connectToBus(systemBus->address(), QStringLiteral("fakesys")).isConnected());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // Sets the X server's saver timeout to three seconds. The idle times in screenSaver() are
        // chosen around this value.
        QVERIFY2(runXset({QStringLiteral("s"), QStringLiteral("3")}), "xset is needed");
    }

    // No service is started on demand: it could take seconds to come up,
    // while the next way to hold is right there.
    void cleanup()
    {
        // The marks are not removed between rows, so after one start on demand every later row
        // fails here as well; the first failure is the one to look at.
        QCOMPARE(sessionBus->started(), QStringList());
        QCOMPARE(systemBus->started(), QStringList());
    }

    void screenSaver_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("saverPath");
        QTest::addColumn<bool>("portalFails");
        QTest::addColumn<Method>("expected");
        const QString saverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
        QTest::newRow("portal") << QStringList{PortalService, SaverService} << saverPath << false << Method::Portal;
        QTest::newRow("screen saver service") << QStringList{SaverService} << saverPath << false
                                              << Method::ScreenSaverService;
        QTest::newRow("screen saver service at /ScreenSaver")
            << QStringList{SaverService} << QStringLiteral("/ScreenSaver") << false << Method::ScreenSaverService;
        // The portal owns its name and is asked, but answers with an error, so the hold has to
        // move on to the next service.
        QTest::newRow("portal that cannot inhibit") << QStringList{PortalService, SaverService} << saverPath << true
                                                    << Method::ScreenSaverService;
        QTest::newRow("X server") << QStringList{} << saverPath << false << Method::XScreenSaver;
    }
    void screenSaver()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, saverPath);
        QFETCH(bool, portalFails);
        QFETCH(Method, expected);
        Services services(present, saverPath);
        // Set before the first hold, as the fake looks at it when the call arrives.
        services.portal.failing = portalFails;
        QWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, guardMsecs));
        Inhibitor inhibitor;
        QSignalSpy changed(&inhibitor, &Inhibitor::changed);

        // Releasing what is not held asks nothing of anyone.
        inhibitor.holdScreenSaver(false);
        QCOMPARE(changed.count(), 0);

        // Asked once, answered once.
        inhibitor.holdScreenSaver(true, &window);
        inhibitor.holdScreenSaver(true, &window);
        QTRY_COMPARE(changed.count(), 1);
        // Holding the screen saver must not ask logind, in any of the rows.
        QCOMPARE(services.logind.calls.size(), 0);

        if (expected == Method::Portal) {
            QCOMPARE(services.portal.calls.size(), 1);
            const FakePortal::Call call = services.portal.calls.constFirst();
            // The window is named by its id in hexadecimal without a prefix: id 27262979 becomes
            // "x11:1a00003".
            QCOMPARE(call.window, QStringLiteral("x11:") + QString::number(window.winId(), 16));
            QCOMPARE(call.flags, 8u);
            QCOMPARE(call.reason, QStringLiteral("Film se pušta"));
            QCOMPARE(services.saver.calls.size(), 0);
        } else if (expected == Method::ScreenSaverService) {
            QCOMPARE(services.portal.calls.size(), portalFails ? 1 : 0);
            QCOMPARE(services.saver.calls.size(), 1);
            QCOMPARE(services.saver.calls.constFirst().application, QStringLiteral("Pustifilm"));
            QCOMPARE(services.saver.calls.constFirst().reason, QStringLiteral("Film se pušta"));
        } else {
            QCOMPARE(services.calls(), 0);
            // Starts the idle time again from zero, so the wait below is measured from here and
            // not from whatever the window and earlier rows left.
            QVERIFY(runXset({QStringLiteral("s"), QStringLiteral("reset")}));
            // Shows that the count starts below the three-second timeout, so the wait really
            // passes it. Reaching 4500 takes at most four and a half seconds, just within the five
            // that QTRY_VERIFY waits by default; a higher figure would need a longer wait.
            QVERIFY(xIdleMsecs() < 3000);
            // Well past the timeout, as the X server counts it, the saver is
            // still off. (The server runs a timer that is due before it
            // takes the next request.)
            QTRY_VERIFY(xIdleMsecs() >= 4500);
            QVERIFY(!xScreenSaverOn());
        }
        QCOMPARE(services.openHolds(), expected == Method::XScreenSaver ? 0 : 1);

        inhibitor.holdScreenSaver(false);
        inhibitor.holdScreenSaver(false);
        // One signal for the hold and one for its release, none for the repeated call. The count
        // is checked without waiting, so the release has to signal within the call.
        QCOMPARE(changed.count(), 2);
        if (expected == Method::Portal)
            QTRY_COMPARE(services.requests.closed.size(), 1);
        else if (expected == Method::ScreenSaverService)
            QTRY_COMPARE(services.saver.uninhibited.size(), 1);
        else
            QTRY_VERIFY(xScreenSaverOn());
        QCOMPARE(services.openHolds(), 0);
        // What is given back must be the very handle or cookie that was given out, not just any.
        if (expected == Method::Portal)
            QCOMPARE(services.requests.closed.constFirst(), services.portal.calls.constFirst().handle);
        if (expected == Method::ScreenSaverService)
            QCOMPARE(services.saver.uninhibited.constFirst(), services.saver.calls.constFirst().cookie);

        // Nothing more goes out later.
        services.caughtUp();
        // Two releases were asked for above, but only one may reach a service. Checked after
        // caughtUp(), when a second one would have arrived.
        QCOMPARE(services.requests.closed.size() + services.saver.uninhibited.size(),
                 expected == Method::XScreenSaver ? 0 : 1);
    }

    // As a touch of the keys: the X server's saver is off at once, and the
    // desktop's service is told, at either of its paths. Nothing is held.
    void wakeScreen_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("saverPath");
        QTest::newRow("screen saver service") << QStringList{PortalService, SaverService}
                                              << QStringLiteral("/org/freedesktop/ScreenSaver");
        QTest::newRow("screen saver service at /ScreenSaver") << QStringList{SaverService}
                                                              << QStringLiteral("/ScreenSaver");
        QTest::newRow("X server only") << QStringList{} << QStringLiteral("/org/freedesktop/ScreenSaver");
    }
    void wakeScreen()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, saverPath);
        Services services(present, saverPath);
        // The saver is turned on from a separate X connection, so the test has to wait until the
        // server reports it.
        xActivateScreenSaver();
        QTRY_VERIFY(xScreenSaverOn());
        Inhibitor inhibitor;
        QSignalSpy changed(&inhibitor, &Inhibitor::changed);
        inhibitor.wakeScreen();
        // From the event loop, not from the call.
        QVERIFY(xScreenSaverOn());
        // The fake could not have been reached yet in any case without the event loop; together
        // with the line above this shows that the saver is untouched when the call returns.
        QVERIFY(services.saver.wakes.isEmpty());
        QTRY_VERIFY(!xScreenSaverOn());
        const QStringList woken = present.contains(SaverService)
                                      ? QStringList{QStringLiteral("SimulateUserActivity"), QStringLiteral("SetActive(false)")}
                                      : QStringList{};
        // Waits until both calls are in, in this order; the same comparison after caughtUp() then
        // catches any further one.
        QTRY_COMPARE(services.saver.wakes, woken);
        services.caughtUp();
        QCOMPARE(services.saver.wakes, woken);
        QCOMPARE(services.calls(), 0);
        QCOMPARE(changed.count(), 0);
    }

    void sleep_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<Method>("expected");
        QTest::newRow("portal") << QStringList{PortalService, SaverService, LogindService} << Method::Portal;
        QTest::newRow("logind") << QStringList{SaverService, LogindService} << Method::Logind;
        // The ScreenSaver service is there but is no way to hold off sleep, so nothing is held.
        QTest::newRow("neither") << QStringList{SaverService} << Method::None;
    }
    void sleep()
    {
        QFETCH(QStringList, present);
        QFETCH(Method, expected);
        Services services(present);
        Inhibitor inhibitor;
        QSignalSpy changed(&inhibitor, &Inhibitor::changed);

        inhibitor.holdSleep(true);
        inhibitor.holdSleep(true);
        // The signal comes once even when no way to hold was found: it tells that the asking has
        // ended, not that it succeeded.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(services.saver.calls.size(), 0);
        const QString reason = QStringLiteral("Čeka se vreme puštanja filma");
        if (expected == Method::Portal) {
            QCOMPARE(services.portal.calls.size(), 1);
            // The sum is 12, where the screen saver's hold asks with 8 alone. No window was
            // passed, so the window name below is empty.
            QCOMPARE(services.portal.calls.constFirst().flags, 4u | 8u);
            QCOMPARE(services.portal.calls.constFirst().reason, reason);
            QCOMPARE(services.portal.calls.constFirst().window, QString());
            QCOMPARE(services.logind.calls.size(), 0);
        } else if (expected == Method::Logind) {
            QCOMPARE(services.logind.calls.size(), 1);
            const FakeLogind::Call call = services.logind.calls.constFirst();
            QCOMPARE(call.what, QStringLiteral("idle"));
            QCOMPARE(call.who, QStringLiteral("Pustifilm"));
            QCOMPARE(call.why, reason);
            QCOMPARE(call.mode, QStringLiteral("block"));
            QVERIFY(services.logind.isOpen(0));
        }
        QCOMPARE(services.openHolds(), expected == Method::None ? 0 : 1);

        inhibitor.holdSleep(false);
        inhibitor.holdSleep(false);
        // With nothing held the release changes nothing, so the count stays at the 1 from the
        // asking.
        QCOMPARE(changed.count(), expected == Method::None ? 1 : 2);
        // Needs a wait, as a Close message, unlike the signal, takes a trip over the bus.
        QTRY_COMPARE(services.openHolds(), 0);
        if (expected == Method::Portal)
            QCOMPARE(services.requests.closed, QStringList{services.portal.calls.constFirst().handle});
    }

    // Asked for and given back again before the first answer came: what the
    // late answers grant is given back, and only the last wish stands.
    void quickChanges_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QList<bool>>("wishes");
        const QStringList portal{PortalService}, others{SaverService, LogindService};
        QTest::newRow("portal: on, off") << portal << QList<bool>{true, false};
        QTest::newRow("portal: on, off, on") << portal << QList<bool>{true, false, true};
        QTest::newRow("portal: on, off, on, off") << portal << QList<bool>{true, false, true, false};
        QTest::newRow("service and logind: on, off") << others << QList<bool>{true, false};
        QTest::newRow("service and logind: on, off, on") << others << QList<bool>{true, false, true};
    }
    void quickChanges()
    {
        QFETCH(QStringList, present);
        QFETCH(QList<bool>, wishes);
        Services services(present);
        Inhibitor inhibitor;
        QSignalSpy changed(&inhibitor, &Inhibitor::changed);
        // The loop itself never goes back to the event loop, so the wishes pile up before the
        // answers are handled.
        for (bool on : wishes) {
            inhibitor.holdScreenSaver(on);
            inhibitor.holdSleep(on);
        }
        const bool last = wishes.constLast();
        // Each hold's asking ends once, when its answer comes.
        QTRY_COMPARE(changed.count(), 2);
        // Two when the last wish is on, one for the screen saver and one for sleep. Repeated after
        // caughtUp(), so that a late release or a new request would show.
        QTRY_COMPARE(services.openHolds(), last ? 2 : 0);
        services.caughtUp();
        QCOMPARE(services.openHolds(), last ? 2 : 0);
        // At most one request for each of the two holds, even for on, off, on, off: a changed wish
        // must not send another.
        QVERIFY(services.calls() <= 2);
    }

    void destructorReleases_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("answerLate");
        QTest::addColumn<Method>("saverHeldBy");
        QTest::newRow("portal") << QStringList{PortalService} << false << Method::Portal;
        // Neither hold has been answered when the Inhibitor ends, so there is none to name.
        QTest::newRow("portal, answering after the end") << QStringList{PortalService} << true << Method::None;
        QTest::newRow("service and logind") << QStringList{SaverService, LogindService} << false
                                            << Method::ScreenSaverService;
        QTest::newRow("X server") << QStringList{} << false << Method::XScreenSaver;
    }
    void destructorReleases()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, answerLate);
        QFETCH(Method, saverHeldBy);
        Services services(present);
        services.portal.keepingAnswers = answerLate;
        // On the heap, so that it can be destroyed in the middle of the test while the services
        // live on.
        auto inhibitor = std::make_unique<Inhibitor>();
        QSignalSpy changed(inhibitor.get(), &Inhibitor::changed);
        inhibitor->holdScreenSaver(true);
        inhibitor->holdSleep(true);
        if (answerLate) {
            // With the answers kept back changed is not emitted, so the arrival of both requests
            // is what to wait for.
            QTRY_COMPARE(services.portal.calls.size(), 2);
        } else {
            QTRY_COMPARE(changed.count(), 2);
            QCOMPARE(services.openHolds(), saverHeldBy == Method::XScreenSaver ? 0 : 2);
        }
        if (saverHeldBy == Method::XScreenSaver) {
            QVERIFY(runXset({QStringLiteral("s"), QStringLiteral("reset")}));
            QVERIFY(!xScreenSaverOn());
        }

        // The order matters: the Inhibitor is gone before the kept answers are sent, and the
        // handles they carry must still be closed. In the other rows answerKept() has nothing to
        // send.
        inhibitor.reset();
        services.portal.answerKept();
        if (saverHeldBy == Method::XScreenSaver)
            QTRY_VERIFY(xScreenSaverOn());
        QTRY_COMPARE(services.openHolds(), 0);
        // One request for each hold, and none added by the destruction.
        QCOMPARE(services.calls(), saverHeldBy == Method::XScreenSaver ? 0 : 2);
    }
};

int main(int argc, char** argv)
{
    // Both buses start before QApplication, so the variables are set before Qt connects anywhere.
    // Locals are destroyed in reverse order, so the application ends while its buses still run.
    PrivateBus session("DBUS_SESSION_BUS_ADDRESS");
    PrivateBus system("DBUS_SYSTEM_BUS_ADDRESS");
    if (!session.isRunning() || !system.isRunning()) {
        std::fprintf(stderr, "could not start dbus-daemon\n");
        return 1;
    }
    sessionBus = &session;
    systemBus = &system;
    QApplication app(argc, argv);
    TestInhibit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inhibit.moc"

// Last, as the X headers define None, Bool and more as macros.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

// One X connection and one result buffer for the three functions below. info holds something worth
// reading only after query() has returned true.
struct XInfo {
    Display* display = XOpenDisplay(nullptr);
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    ~XInfo()
    {
        XFree(info);
        if (display)
            XCloseDisplay(display);
    }
    // Asks the server afresh each time and overwrites info; false when there is no display, no
    // buffer or no answer.
    bool query() { return display && info && XScreenSaverQueryInfo(display, DefaultRootWindow(display), info); }
};

XInfo& xInfo()
{
    // Made on the first call and kept until the program exits, so repeated checks in a waiting
    // loop do not open a connection each.
    static XInfo x;
    return x;
}

}

bool xScreenSaverOn() { return xInfo().query() && xInfo().info->state == ScreenSaverOn; }

unsigned long xIdleMsecs() { return xInfo().query() ? xInfo().info->idle : 0; }

void xActivateScreenSaver()
{
    if (xInfo().display) {
        XForceScreenSaver(xInfo().display, ScreenSaverActive);
        // The request has no reply to wait for and would otherwise stay in Xlib's buffer until
        // this connection is next used.
        XFlush(xInfo().display);
    }
}
