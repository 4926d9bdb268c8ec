#include "Unit1.h"
#include "startup/Application.h"
#include "player/MpvLoader.h"
#include "startup/CommandLine.h"
#include "support/Guard.h"

#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <thread>

#include <fontconfig/fontconfig.h>

#include <unistd.h>

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Without any display Qt aborts with a core dump; say why and end instead.
bool displayAvailable(const CommandLine& command)
{
    const char* fromEnvironment = std::getenv("QT_QPA_PLATFORM");
    const QString platform = !command.platform.isEmpty() ? command.platform : QString::fromLocal8Bit(fromEnvironment);
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) && !platform.startsWith(QLatin1String("wayland")))
        return true;
    return !command.display.isEmpty() || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// A D-Bus address value: bytes outside the safe set are %-escaped.
QByteArray busAddressValue(const QByteArray& raw)
{
    return raw.toPercentEncoding("/.*_-", "~");
}

// With no session bus named, libdbus looks in the runtime folder and, when
// none is there, starts one of its own (dbus-launch) that outlives the
// program. Name the runtime folder's bus: where there is none, the program
// goes on without a bus.
void keepToTheSessionBus()
{
    if (isSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray runtime = isSet("XDG_RUNTIME_DIR") ? QByteArray(std::getenv("XDG_RUNTIME_DIR"))
                                                        : "/run/user/" + QByteArray::number(::getuid());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + busAddressValue(runtime + "/bus")).constData(), 1);
}

QtMessageHandler qtMessages = nullptr;

// A display that is named but cannot be reached ends the same way.
void endOnFatalStart(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        qtMessages(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\npustifilm: prozori ne mogu da se prikažu (ekran nije dostupan).\n", qPrintable(message));
    ::_exit(1);
}

// Qt ends the program when the X server goes away (it stopped, or the
// session ended under it), saying so in English only.
void sayDisplayLost(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    qtMessages(type, context, message);
    if (message.startsWith(QLatin1String("The X11 connection broke")))
        std::fputs("pustifilm: veza sa ekranom je prekinuta (X server se ugasio); program se završava.\n", stderr);
}

// The start-up's failure: the box, then the end with code 1.
int startupFailed(std::exception_ptr failure)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), startupFailureText(failure),
                    QMessageBox::Ok);
    box.exec();
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // An output closed under it (a pager that quit, a launcher gone) must
    // not end a showing at the next line written there: the write fails.
    std::signal(SIGPIPE, SIG_IGN);
    // The arguments are judged before anything opens a display, the
    // session bus or the player's library.
    const CommandLine command = CommandLine::parse(CommandLine::arguments(argc, argv));
    switch (command.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version: {
        const QString text = command.action == CommandLine::Action::Help ? CommandLine::usage() : CommandLine::version();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    case CommandLine::Action::Fail:
        std::fputs(command.error.toLocal8Bit().constData(), stderr);
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    if (!displayAvailable(command)) {
        std::fputs("pustifilm: nema ekrana za prozore: ni DISPLAY ni WAYLAND_DISPLAY nije postavljen.\n", stderr);
        return 1;
    }
    // fontconfig reads its files while Qt connects to the display: the
    // window's first layout waits for them.
    std::thread fonts(FcInit);
    keepToTheSessionBus();
    qtMessages = qInstallMessageHandler(endOnFatalStart);
    Application app(argc, argv);
    fonts.join();
    qInstallMessageHandler(sayDisplayLost);
    try {
        app.createForms();
    } catch (...) {
        return startupFailed(std::current_exception());
    }
    Form1->show();
    // The player's library loads once the window is on its way, and the
    // player joins when it is there: loading it beside Qt's own start
    // would hold the window up.
    std::exception_ptr noPlayer;
    // On the application, which outlives the windows: the library may come
    // after the window has closed, when there is no player to join.
    MpvLoader::loading().then(&app, [&] {
        if (!Form1)
            return;
        try {
            Form1->plejer->join();
        } catch (...) {
            noPlayer = std::current_exception();
            app.exit(1);
        }
    });
    if (!command.film.isEmpty()) {
        const QUrl film = CommandLine::filmUrl(command.film, QDir::currentPath());
        // From the event loop, once the window is up: a bad film's error
        // box then stands over it. A showing due at once waits for the
        // player; any other is only armed.
        QTimer::singleShot(0, Form1, [film, command] {
            guarded([&] {
                if (command.atHour < 0)
                    Form1->takeFilm(film);
                else
                    Form1->armFor(film, command.atHour, command.atMinute, command.fullScreen, command.daily,
                                  command.join, command.endAt);
            });
        });
    }
    const int code = app.exec();
    app.destroyForms();
    return noPlayer ? startupFailed(noPlayer) : code;
}
