// Starts a program and reports, in milliseconds from its start, when its
// first top-level window is mapped and when it is first painted: the first
// drawing inside that window's area after it is mapped.
// Usage: bench_mapped COMMAND [ARGS...]

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <map>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool meets(int ox, int oy, int ow, int oh) const
    {
        return ox < x + w && x < ox + ow && oy < y + h && y < oy + oh;
    }
};

} // namespace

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
    // Drawing anywhere on screen, watched from before the start. A damage
    // object made on a window already mapped reports the whole window at
    // once, painted or not; this one's report comes and goes before the start.
    XDamageCreate(dpy, root, XDamageReportRawRectangles);
    XSync(dpy, False);
    while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
    }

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
    std::map<Window, Rect> windows;
    Window window = 0;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    while (painted < 0 && ms() < 20000) {
        if (!XPending(dpy)) {
            poll(&fd, 1, 10);
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == CreateNotify && ev.xcreatewindow.parent == root) {
            const XCreateWindowEvent& c = ev.xcreatewindow;
            windows[c.window] = {c.x, c.y, c.width, c.height};
        } else if (ev.type == ConfigureNotify && ev.xconfigure.event == root) {
            const XConfigureEvent& c = ev.xconfigure;
            windows[c.window] = {c.x, c.y, c.width, c.height};
        } else if (ev.type == MapNotify && !window && ev.xmap.event == root && !ev.xmap.override_redirect) {
            mapped = ms();
            window = ev.xmap.window;
        } else if (window && ev.type == damageEvent + XDamageNotify) {
            // Events come in the server's order: this was drawn after the map.
            const XRectangle& a = reinterpret_cast<XDamageNotifyEvent&>(ev).area;
            if (windows[window].meets(a.x, a.y, a.width, a.height))
                painted = ms();
        }
    }
    std::printf("%.2f %.2f\n", mapped, painted);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    return mapped < 0 ? 1 : 0;
}
