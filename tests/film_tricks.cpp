// Preloaded into the program, the film's file misbehaves as the test asks:
// its path turns to a FIFO when something opens it, after every check of
// it; or its reads never return, as on a network share that went away (a
// file then made says the program is stuck there).

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Open = int (*)(const char*, int, ...);

int flipThenOpen(Open next, const char* path, int flags, va_list rest)
{
    // The film's link, the file whose removal arms the turn, and a link to
    // the FIFO put in its place.
    const char* link = std::getenv("PUSTIFILM_FLIP_LINK");
    const char* armed = std::getenv("PUSTIFILM_FLIP_ARMED");
    const char* fifo = std::getenv("PUSTIFILM_FLIP_TO");
    if (path && link && armed && fifo && std::strcmp(path, link) == 0 && ::unlink(armed) == 0)
        std::rename(fifo, link);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(rest, int)) : 0;
    return next(path, flags, mode);
}

} // namespace

extern "C" int open(const char* path, int flags, ...)
{
    static const Open next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    va_list rest;
    va_start(rest, flags);
    const int fd = flipThenOpen(next, path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...)
{
    static const Open next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open64"));
    va_list rest;
    va_start(rest, flags);
    const int fd = flipThenOpen(next, path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read next = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
    static const char* stalled = std::getenv("PUSTIFILM_STALL_FILE");
    if (stalled) {
        char link[64], path[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = ::readlink(link, path, sizeof path - 1);
        if (length > 0 && size_t(length) == std::strlen(stalled) && std::memcmp(path, stalled, size_t(length)) == 0) {
            if (const char* note = std::getenv("PUSTIFILM_STALL_NOTE")) {
                static const Open create = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
                ::close(create(note, O_WRONLY | O_CREAT, 0600));
            }
            for (;;)
                ::pause();
        }
    }
    return next(fd, buffer, size);
}
