#include "Inhibitor.h"

#include "support/Guard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <iterator>
#include <utility>

namespace {

// What holds a hold.
enum class Method {
    None,               // nothing is held
    Portal,             // org.freedesktop.portal.Inhibit
    ScreenSaverService, // org.freedesktop.ScreenSaver
    XScreenSaver,       // XScreenSaverSuspend on Qt's X connection
    Logind,             // org.freedesktop.login1.Manager.Inhibit
};

// Long enough for a busy desktop, short enough that a hung service only
// delays the next way a little.
constexpr int CallTimeoutMs = 2000;

constexpr uint PortalSuspend = 4;
constexpr uint PortalIdle = 8;

const QString AppName = QStringLiteral("Pustifilm");
const QString PlayingReason = QStringLiteral("Film se pušta");
const QString ArmedReason = QStringLiteral("Čeka se vreme puštanja filma");

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString SaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString LogindService = QStringLiteral("org.freedesktop.login1");

// Kept apart from the X headers, whose macros clash with Qt's names.
bool suspendXScreenSaver(bool on);
void wakeXScreen();

// Desktops serve the screen saver at one of two object paths.
const QString SaverPaths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")};

// What a way granted, kept until it is given back.
struct Grant {
    Method method = Method::None;
    QString path{}; // the portal's request, or the screen saver's object
    uint cookie = 0;
    QDBusUnixFileDescriptor lock{}; // logind's: held while open
};
using Granted = std::function<void(Grant)>;

QDBusMessage methodCall(const QString& service, const QString& path, const QString& interface, const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    // A service that is not running counts as not there: starting one
    // could take seconds, and the next way does as well.
    call.setAutoStartService(false);
    return call;
}

// Hands the answer to done from the event loop. The watcher belongs to the
// application, so an answer that arrives after its Inhibitor is gone is
// still seen, and what it grants given back.
void callAsync(const QDBusConnection& bus, const QDBusMessage& call, std::function<void(const QDBusMessage&)> done)
{
    if (!bus.isConnected()) {
        done(QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"), {}));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, CallTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->reply());
    });
}

// The first argument of a method's reply, or an invalid variant.
QVariant replied(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

void askPortal(uint flags, const QString& windowId, const QString& reason, Granted done)
{
    QDBusMessage call = methodCall(PortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
                                   QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    call << windowId << flags << QVariantMap{{QStringLiteral("reason"), reason}};
    callAsync(QDBusConnection::sessionBus(), call, [done = std::move(done)](const QDBusMessage& reply) {
        const QVariant handle = replied(reply);
        if (handle.metaType() != QMetaType::fromType<QDBusObjectPath>())
            return done({});
        done({.method = Method::Portal, .path = handle.value<QDBusObjectPath>().path()});
    });
}

// An error that says the service is not running at all: the other path is
// not worth a call.
bool notRunning(const QDBusMessage& reply)
{
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
           || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

void askScreenSaverService(Granted done, int pathIndex = 0)
{
    if (pathIndex == int(std::size(SaverPaths)))
        return done({});
    const QString path = SaverPaths[pathIndex];
    QDBusMessage call = methodCall(SaverService, path, SaverService, QStringLiteral("Inhibit"));
    call << AppName << PlayingReason;
    callAsync(QDBusConnection::sessionBus(), call, [done = std::move(done), path, pathIndex](const QDBusMessage& reply) {
        const QVariant cookie = replied(reply);
        if (cookie.metaType() != QMetaType::fromType<uint>()) {
            if (notRunning(reply))
                return done({});
            return askScreenSaverService(std::move(done), pathIndex + 1);
        }
        done({.method = Method::ScreenSaverService, .path = path, .cookie = cookie.toUInt()});
    });
}

// As if the user had touched the keys; then, where the desktop has it, the
// saver asked off. Neither unlocks a locked session.
void wakeScreenSaverService(int pathIndex = 0)
{
    if (pathIndex == int(std::size(SaverPaths)))
        return;
    const QString path = SaverPaths[pathIndex];
    callAsync(QDBusConnection::sessionBus(),
              methodCall(SaverService, path, SaverService, QStringLiteral("SimulateUserActivity")),
              [path, pathIndex](const QDBusMessage& reply) {
                  if (reply.type() != QDBusMessage::ReplyMessage) {
                      if (!notRunning(reply))
                          wakeScreenSaverService(pathIndex + 1);
                      return;
                  }
                  QDBusConnection::sessionBus().send(
                      methodCall(SaverService, path, SaverService, QStringLiteral("SetActive")) << false);
              });
}

void askLogind(Granted done)
{
    QDBusMessage call = methodCall(LogindService, QStringLiteral("/org/freedesktop/login1"),
                                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << AppName << ArmedReason << QStringLiteral("block");
    callAsync(QDBusConnection::systemBus(), call, [done = std::move(done)](const QDBusMessage& reply) {
        const QVariant lock = replied(reply);
        if (lock.metaType() != QMetaType::fromType<QDBusUnixFileDescriptor>()
            || !lock.value<QDBusUnixFileDescriptor>().isValid())
            return done({});
        done({.method = Method::Logind, .lock = lock.value<QDBusUnixFileDescriptor>()});
    });
}

void release(const Grant& grant)
{
    switch (grant.method) {
    case Method::None:
        break;
    case Method::Portal:
        QDBusConnection::sessionBus().send(methodCall(PortalService, grant.path,
                                                      QStringLiteral("org.freedesktop.portal.Request"),
                                                      QStringLiteral("Close")));
        break;
    case Method::ScreenSaverService:
        QDBusConnection::sessionBus().send(methodCall(SaverService, grant.path, SaverService,
                                                      QStringLiteral("UnInhibit"))
                                           << grant.cookie);
        break;
    case Method::XScreenSaver:
        suspendXScreenSaver(false);
        break;
    case Method::Logind:
        // Closing the lock gives it back; the last copy goes with the grant.
        break;
    }
}

// The portal's name for a top-level window; empty where it has none.
QString portalWindowId(QWindow* window)
{
    if (!window || !window->handle() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

}

// One kind of hold. Shared with the calls under way, so that an answer
// arriving after the Inhibitor is gone still finds it.
struct Inhibitor::Hold : std::enable_shared_from_this<Hold> {
    enum class Kind { ScreenSaver, Sleep };

    Hold(Inhibitor* owner, Kind kind) : owner(owner), kind(kind) {}

    Inhibitor* owner; // null once the Inhibitor is gone
    const Kind kind;
    bool wanted = false;
    bool asking = false;
    QString windowId;
    Grant grant;

    void want(bool on)
    {
        if (on == wanted)
            return;
        wanted = on;
        if (on && !asking && grant.method == Method::None) {
            asking = true;
            ask(0);
        } else if (!on && grant.method != Method::None) {
            release(std::exchange(grant, {}));
            notify();
        }
        // Released while asking: the answer is given back when it comes.
    }

    // Tries the ways in order, from the step-th on.
    void ask(int step)
    {
        if (!wanted)
            return settle({});
        auto next = [self = shared_from_this(), step](Grant granted) {
            if (granted.method == Method::None)
                self->ask(step + 1);
            else
                self->settle(std::move(granted));
        };
        if (kind == Kind::ScreenSaver) {
            switch (step) {
            case 0:
                return askPortal(PortalIdle, windowId, PlayingReason, next);
            case 1:
                return askScreenSaverService(next);
            case 2:
                return next(suspendXScreenSaver(true) ? Grant{.method = Method::XScreenSaver} : Grant{});
            }
        } else {
            switch (step) {
            case 0:
                return askPortal(PortalSuspend | PortalIdle, {}, ArmedReason, next);
            case 1:
                return askLogind(next);
            }
        }
        settle({}); // no way is there
    }

    void settle(Grant granted)
    {
        asking = false;
        if (wanted)
            grant = std::move(granted);
        else
            release(granted);
        notify();
    }

    void notify()
    {
        if (owner)
            emit owner->changed();
    }

    void drop()
    {
        owner = nullptr;
        want(false);
    }
};

Inhibitor::Inhibitor(QObject* parent)
    : QObject(parent),
      m_screenSaver(std::make_shared<Hold>(this, Hold::Kind::ScreenSaver)),
      m_sleep(std::make_shared<Hold>(this, Hold::Kind::Sleep))
{
}

Inhibitor::~Inhibitor()
{
    m_screenSaver->drop();
    m_sleep->drop();
}

void Inhibitor::holdScreenSaver(bool on, QWindow* window)
{
    if (on && !m_screenSaver->wanted)
        m_screenSaver->windowId = portalWindowId(window);
    m_screenSaver->want(on);
}

void Inhibitor::holdSleep(bool on) { m_sleep->want(on); }

void Inhibitor::wakeScreen()
{
    // Queued: the film's hand-over comes first.
    QTimer::singleShot(0, this, [] {
        guarded([] {
            wakeXScreen();
            wakeScreenSaverService();
        });
    });
}


// Last, as the X headers define None, Bool, Status and more as macros.
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace {

// Qt's own X connection, while the program runs on X.
Display* qtDisplay()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The server counts suspensions per client; Hold asks for one at most.
bool suspendXScreenSaver(bool on)
{
    Display* display = qtDisplay();
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XScreenSaverQueryExtension(display, &event, &error)
        || !XScreenSaverQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 1))
        return false;
    XScreenSaverSuspend(display, on ? True : False);
    XFlush(display);
    return true;
}

// A monitor that DPMS has put to sleep is woken only where DPMS is on: the
// server refuses to force a level otherwise, and then nothing sleeps.
void wakeXScreen()
{
    Display* display = qtDisplay();
    if (!display)
        return;
    XForceScreenSaver(display, ScreenSaverReset);
    int event = 0, error = 0;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (DPMSQueryExtension(display, &event, &error) && DPMSCapable(display) && DPMSInfo(display, &level, &enabled)
        && enabled && level != DPMSModeOn)
        DPMSForceLevel(display, DPMSModeOn);
    XFlush(display);
}

}
