#include "Unit1.h"
#include "startup/Application.h"
#include "player/MpvLoader.h"
#include "startup/CommandLine.h"
#include "support/Guard.h"

#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Without any display Qt aborts with a core dump; say why and end instead.
bool displayAvailable()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::string_view(platform).substr(0, 3) != "xcb"
        && std::string_view(platform).substr(0, 7) != "wayland")
        return true;
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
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

} // namespace

int main(int argc, char** argv)
{
    // Opened while Qt starts; the main window's player waits for it.
    MpvLoader::startLoading();
    // Help and the version need no display.
    const CommandLine early = CommandLine::parse(CommandLine::arguments(argc, argv));
    if (early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version) {
        const QString text = early.action == CommandLine::Action::Help ? CommandLine::usage() : CommandLine::version();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!displayAvailable()) {
        std::fputs("pustifilm: nema ekrana za prozore: ni DISPLAY ni WAYLAND_DISPLAY nije postavljen.\n", stderr);
        return 1;
    }
    qtMessages = qInstallMessageHandler(endOnFatalStart);
    Application app(argc, argv);
    qInstallMessageHandler(qtMessages);
    // What is left once Qt has taken its own options out.
    const CommandLine command = CommandLine::parse(CommandLine::arguments(argc, argv));
    if (command.action == CommandLine::Action::Fail) {
        std::fputs(command.error.toLocal8Bit().constData(), stderr);
        return 2;
    }
    try {
        app.createForms();
    } catch (...) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                        startupFailureText(std::current_exception()), QMessageBox::Ok);
        box.exec();
        return 1;
    }
    Form1->show();
    if (!command.film.isEmpty()) {
        const QUrl film = CommandLine::filmUrl(command.film, QDir::currentPath());
        // From the event loop, once the window is up: a bad film's error
        // box then stands over it.
        QTimer::singleShot(0, Form1, [film] { guarded([&] { Form1->takeFilm(film); }); });
    }
    const int code = app.exec();
    app.destroyForms();
    return code;
}
