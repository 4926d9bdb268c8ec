// Starts a program and reports, in milliseconds from its start, when its
// first top-level window is mapped and when it is first painted.
// Usage: bench_mapped COMMAND [ARGS...]

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_mapped COMMAND [ARGS...]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError))
        return 1;
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    const auto ms = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };

    double mapped = -1, painted = -1;
    Window window = 0;
    while (painted < 0 && ms() < 20000) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && !window && ev.xmap.event == root && !ev.xmap.override_redirect) {
                mapped = ms();
                window = ev.xmap.window;
                XDamageCreate(dpy, window, XDamageReportNonEmpty);
            } else if (window && ev.type == damageEvent + XDamageNotify) {
                painted = ms();
            }
        }
        usleep(200);
    }
    std::printf("%.2f %.2f\n", mapped, painted);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    return mapped < 0 ? 1 : 0;
}
