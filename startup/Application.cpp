#include "Application.h"

#include "support/Error.h"
#include "support/Guard.h"
#include "startup/Translation.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QSocketNotifier>

#include <cxxabi.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <malloc.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>

namespace {

int terminationPipe[2] = {-1, -1};
struct sigaction hangupBefore {};

void onTerminationSignal(int)
{
    // Whatever the signal interrupted still reads its own errno; a full
    // pipe already holds a wake-up, so the write may fail and never blocks.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(terminationPipe[1], &byte, 1);
    errno = saved;
}

QString demangled(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && readable ? readable : name);
    std::free(readable);
    return result;
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // The player's threads would each take a malloc arena of their own and
    // keep it; a few shared ones hold the same work in less memory.
    mallopt(M_ARENA_MAX, 2);
    // The player refuses to start under any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    setUpLanguageAndSettings(*this);
    m_title = titleFor(applicationFilePath());
    setApplicationName(m_title);
    setDesktopFileName(QStringLiteral("org.pustifilm.Pustifilm"));
    // Read as what it is: guessing would load every image format plugin.
    QImageReader icon(QStringLiteral(":/pustifilm.xpm"), "XPM");
    icon.setAutoDetectImageFormat(false);
    setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
    // The layouts name Windows fonts; these have close enough metrics that
    // every caption fits its control.
    for (const char* family : {"Tahoma", "MS Sans Serif"})
        QFont::insertSubstitutions(QString::fromLatin1(family), {QStringLiteral("Liberation Sans"),
                                                                 QStringLiteral("Arimo"),
                                                                 QStringLiteral("DejaVu Sans Condensed")});
    // The program ends when the main window closes, not when the last one does.
    setQuitOnLastWindowClosed(false);
    setFailureReporter([this](const std::exception& e) { reportException(e); });
    installTerminationHandler();
}

Application::~Application()
{
    setFailureReporter(nullptr);
    destroyForms();
    if (m_termination) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        sigaction(SIGHUP, &hangupBefore, nullptr);
    }
}

Application* application() { return static_cast<Application*>(QCoreApplication::instance()); }

QString Application::titleFor(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    name.truncate(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

void Application::createForms()
{
    // The first window created is the main one.
    m_form1 = std::make_unique<TForm1>();
    Form1 = m_form1.get();
    m_form2 = std::make_unique<TForm2>();
    Form2 = m_form2.get();
}

void Application::destroyForms()
{
    Form2 = nullptr;
    m_form2.reset();
    Form1 = nullptr;
    m_form1.reset();
}

namespace {

// In the sanitizer build a handler without its guard ends the test that
// meets it; the release build keeps the box.
void abortIfCheckedBuild([[maybe_unused]] const char* what)
{
#ifdef PUSTIFILM_SANITIZE
    std::fprintf(stderr, "pustifilm: an exception crossed Qt's frames (a handler without its guard): %s\n", what);
    std::abort();
#endif
}

} // namespace

bool Application::notify(QObject* receiver, QEvent* event)
{
    // The last resort only: handlers catch their own failures, since an
    // exception must not unwind through Qt's frames to get here.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        abortIfCheckedBuild(e.what());
        reportFailure(e);
    } catch (...) {
        abortIfCheckedBuild("not a standard exception");
        reportUnknownFailure();
    }
    return true;
}

void Application::reportException(const std::exception& e)
{
    QWidget* over = activeModalWidget() ? activeModalWidget() : activeWindow();
    QMessageBox box(QMessageBox::Critical, m_title, withClosingPeriod(exceptionMessage(e)), QMessageBox::Ok, over);
    box.setObjectName(QStringLiteral("errorBox"));
    box.exec();
}

void Application::installTerminationHandler()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0)
        return;
    ::fcntl(terminationPipe[1], F_SETFL, ::fcntl(terminationPipe[1], F_GETFL) | O_NONBLOCK);
    m_termination = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, this);
    connect(m_termination, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] auto got = ::read(terminationPipe[0], &byte, 1);
        // Logout or kill: close the main window the normal way. Without
        // one (the start-up failure box is up) end that box's loop too;
        // quit() would do nothing outside the main loop.
        if (!Form1)
            exit(1);
        else if (!Form1->close())
            quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Closing the terminal that started the program, or the end of the ssh
    // session, must not take an armed showing with it. The program ends
    // with its display instead: Qt ends it when the connection breaks.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGHUP, &ignore, &hangupBefore);
}

QString startupFailureText(std::exception_ptr failure)
{
    QString type = QStringLiteral("unknown");
    QString message;
    const void* address = nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (const Error& e) {
        message = e.message();
        address = e.raisedAt();
        type = demangled(abi::__cxa_current_exception_type()->name());
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
        type = demangled(abi::__cxa_current_exception_type()->name());
    } catch (...) {
        if (auto* t = abi::__cxa_current_exception_type())
            type = demangled(t->name());
    }

    QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    quintptr offset = 0;
    Dl_info info{};
    if (address && dladdr(address, &info) && info.dli_fname) {
        module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        offset = reinterpret_cast<quintptr>(address) - reinterpret_cast<quintptr>(info.dli_fbase);
    }
    const QString period = !message.isEmpty() && !message.endsWith(QLatin1Char('.')) ? QStringLiteral(".") : QString();
    return QStringLiteral("Exception %1 in module %2 at %3.\n%4%5")
        .arg(type, module, QStringLiteral("%1").arg(offset, 8, 16, QLatin1Char('0')).toUpper(), message, period);
}
