// Watches what reaches the screen, from outside the players. On every
// damage it reads the pixels back, decodes the frame number the benchmark
// films carry and prints "<steady clock ns> <frame>" whenever what it sees
// changes (-1: no film there).
//
// The films' mark, in units of the picture's width W: a magenta border W/64
// wide, and inside its top-left corner two rows of 16 squares W/32 wide:
// the frame number in binary, highest bit first, white for 1, and under it
// the same bits inverted, so a half-drawn or foreign picture never decodes.
//
// Usage: bench_watch SECONDS [--lock]
//   --lock: find the film once it covers at least half the screen's width
//   (the fullscreen picture), then read only the two rows of squares:
//   cheap enough for 4K at 60 frames per second. A picture caught half
//   drawn is read again on the next damage anywhere; found again when the
//   rows stop reading, as when a player's bar hides and the picture grows.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <poll.h>

namespace {

volatile std::sig_atomic_t stopping = 0;

long long nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

Rect intersect(Rect a, Rect b)
{
    const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    return {x, y, std::min(a.x + a.w, b.x + b.w) - x, std::min(a.y + a.h, b.y + b.h) - y};
}

Rect unite(Rect a, Rect b)
{
    if (a.empty())
        return b;
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

// Screen pixels read back, addressed in screen coordinates.
class Grab {
public:
    Grab(Display* dpy, Window root, Rect r) : m_rect(r)
    {
        if (!r.empty())
            m_image = XGetImage(dpy, root, r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes, ZPixmap);
        if (m_image && (m_image->bits_per_pixel != 32 || m_image->red_mask != 0xff0000)) {
            XDestroyImage(m_image);
            m_image = nullptr;
        }
    }
    ~Grab()
    {
        if (m_image)
            XDestroyImage(m_image);
    }
    Grab(const Grab&) = delete;
    Grab& operator=(const Grab&) = delete;

    const Rect& rect() const { return m_rect; }
    bool has(int x, int y) const
    {
        return m_image && x >= m_rect.x && y >= m_rect.y && x < m_rect.x + m_rect.w && y < m_rect.y + m_rect.h;
    }
    std::uint32_t at(int x, int y) const
    {
        const char* row = m_image->data + std::ptrdiff_t(y - m_rect.y) * m_image->bytes_per_line;
        std::uint32_t p;
        std::memcpy(&p, row + std::ptrdiff_t(x - m_rect.x) * 4, 4);
        return p;
    }

private:
    Rect m_rect;
    XImage* m_image = nullptr;
};

int red(std::uint32_t p) { return int(p >> 16 & 0xff); }
int green(std::uint32_t p) { return int(p >> 8 & 0xff); }
int blue(std::uint32_t p) { return int(p & 0xff); }

bool isMagenta(std::uint32_t p) { return red(p) > 150 && blue(p) > 150 && green(p) < 110; }

// Where the film's picture is on screen: its top-left corner and width.
struct Film {
    double x, y, width;
    double square() const { return width / 32; }
    double border() const { return width / 64; }
    Rect rows() const
    {
        return {int(x + border()), int(y + border()), int(16 * square()) + 1, int(2 * square()) + 1};
    }
    double rowY(int row) const { return y + border() + (row + 0.5) * square(); }
};

// The bounding box of the magenta border, if the grab shows one.
std::optional<Film> locate(const Grab& g)
{
    const Rect r = g.rect();
    int x0 = r.x + r.w, y0 = r.y + r.h, x1 = -1, y1 = -1;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (isMagenta(g.at(x, y))) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 - x0 < 64 || y1 - y0 < 32)
        return std::nullopt;
    return Film{double(x0), double(y0), double(x1 - x0 + 1)};
}

// The frame number, or -1 when the squares do not read clearly.
template <class Pixel>
int decode(const Film& f, Pixel pixel)
{
    unsigned bits[2] = {0, 0};
    const double q = f.square();
    for (int row = 0; row < 2; ++row) {
        const int y = int(f.rowY(row));
        for (int i = 0; i < 16; ++i) {
            int bit = -1;
            // The centre and a quarter square either side must agree.
            for (double dx : {-q / 4, 0.0, q / 4}) {
                const std::optional<std::uint32_t> p = pixel(int(f.x + f.border() + (i + 0.5) * q + dx), y);
                if (!p)
                    return -1;
                const int level = (red(*p) + green(*p) + blue(*p)) / 3;
                const int b = level > 160 ? 1 : level < 95 ? 0 : -1;
                if (b < 0 || (bit >= 0 && b != bit))
                    return -1;
                bit = b;
            }
            bits[row] = bits[row] << 1 | unsigned(bit);
        }
    }
    return (bits[0] ^ bits[1]) == 0xffff ? int(bits[0]) : -1;
}

int decodeGrab(const Film& f, const Grab& g)
{
    return decode(f, [&](int x, int y) -> std::optional<std::uint32_t> {
        if (!g.has(x, y))
            return std::nullopt;
        return g.at(x, y);
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_watch SECONDS [--lock]\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const bool lock = argc > 2 && std::strcmp(argv[2], "--lock") == 0;

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError))
        return 1;
    const Window root = DefaultRootWindow(dpy);
    const Rect screen{0, 0, DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))};

    struct sigaction action {};
    action.sa_handler = [](int) { stopping = 1; };
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // Raw rectangles: one event per drawing, nothing merged away unseen.
    XDamageCreate(dpy, root, XDamageReportRawRectangles);
    XSync(dpy, False);
    std::printf("ready\n");
    std::fflush(stdout);

    const long long end = nowNs() + (long long)(seconds * 1e9);
    std::optional<Film> locked;
    int last = -2;
    int misses = 0;
    bool retry = false;
    long long batches = 0;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    while (!stopping) {
        const long long left = end - nowNs();
        if (left <= 0)
            break;
        if (!XPending(dpy) && poll(&fd, 1, int(std::min(left / 1000000 + 1, 200LL))) <= 0)
            continue;
        const long long t = nowNs();
        Rect damaged;
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == damageEvent + XDamageNotify) {
                const XRectangle& a = reinterpret_cast<XDamageNotifyEvent&>(ev).area;
                damaged = unite(damaged, {a.x, a.y, a.width, a.height});
            }
        }
        damaged = intersect(damaged, screen);
        if (damaged.empty())
            continue;
        int frame = -1;
        if (locked) {
            // After a picture caught half drawn, its rest finishes it.
            if (!retry && intersect(damaged, locked->rows()).empty())
                continue;
            const Rect rows = intersect(locked->rows(), screen);
            // Both lines from the same picture: nothing may draw between them.
            XGrabServer(dpy);
            const Grab top(dpy, root, {rows.x, int(locked->rowY(0)), rows.w, 1});
            const Grab bottom(dpy, root, {rows.x, int(locked->rowY(1)), rows.w, 1});
            XUngrabServer(dpy);
            XFlush(dpy);
            frame = decode(*locked, [&](int x, int y) -> std::optional<std::uint32_t> {
                for (const Grab* g : {&top, &bottom})
                    if (g->has(x, y))
                        return g->at(x, y);
                return std::nullopt;
            });
            // A miss or two is a picture caught half drawn (a player without
            // shared memory puts it in pieces); many, a picture moved.
            misses = frame < 0 ? misses + 1 : 0;
            retry = frame < 0;
            if (misses >= 8) {
                locked.reset();
                retry = false;
            }
        } else {
            const Grab g(dpy, root, damaged);
            if (const std::optional<Film> film = locate(g)) {
                frame = decodeGrab(*film, g);
                if (lock && frame >= 0 && film->width * 2 >= screen.w)
                    locked = film;
            }
        }
        ++batches;
        if (frame != last) {
            std::printf("%lld %d\n", t, frame);
            std::fflush(stdout);
            last = frame;
        }
    }
    std::printf("end %lld %lld\n", nowNs(), batches);
    return 0;
}
