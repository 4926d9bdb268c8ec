// The floor for a waiting countdown: the least an X client can do to change
// a few pixels of its window every second. A window whose background is a
// pixmap; at each whole second, one small copy inside the pixmap and the
// window cleared there, so the X server draws it. Runs until killed.
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

int main()
{
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::fprintf(stderr, "bench_tick: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(x);
    const Window window = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, 400, 100, 0, 0, 0);
    const Pixmap background = XCreatePixmap(x, window, 400, 100, unsigned(DefaultDepth(x, screen)));
    XGCValues values{};
    values.graphics_exposures = False;
    values.foreground = WhitePixel(x, screen);
    const GC gc = XCreateGC(x, window, GCGraphicsExposures | GCForeground, &values);
    XFillRectangle(x, background, gc, 0, 0, 200, 100);
    XSetWindowBackgroundPixmap(x, window, background);
    XMapWindow(x, window);
    XFlush(x);

    const int timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const itimerspec every{{1, 0}, {now.tv_sec + 1, 0}};
    timerfd_settime(timer, TFD_TIMER_ABSTIME, &every, nullptr);
    for (int second = 0;; ++second) {
        pollfd fds[2] = {{timer, POLLIN, 0}, {ConnectionNumber(x), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            std::uint64_t ticks = 0;
            if (read(timer, &ticks, sizeof ticks) == sizeof ticks) {
                const int from = second % 2 ? 0 : 200;
                XCopyArea(x, background, background, gc, from, 0, 20, 20, 300, 40);
                XClearArea(x, window, 300, 40, 20, 20, False);
                XFlush(x);
            }
        }
        while (XPending(x)) {
            XEvent event;
            XNextEvent(x, &event);
        }
    }
}
