// Preloaded into the program: once the test arms it, the film's path is
// turned to a FIFO when something opens it, after every check of it.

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
