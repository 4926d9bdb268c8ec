// Preloaded into the program: once the test arms it, the film's path is
// turned to a FIFO right after the program's last check of it (whether it
// can be read), before anything opens it.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int access(const char* path, int mode)
{
    using Access = int (*)(const char*, int);
    static const Access next = reinterpret_cast<Access>(::dlsym(RTLD_NEXT, "access"));
    const int result = next(path, mode);
    // The film's link, the file whose removal arms the turn, and a link to
    // the FIFO put in its place.
    const char* link = std::getenv("PUSTIFILM_FLIP_LINK");
    const char* armed = std::getenv("PUSTIFILM_FLIP_ARMED");
    const char* fifo = std::getenv("PUSTIFILM_FLIP_TO");
    if (path && link && armed && fifo && std::strcmp(path, link) == 0 && ::unlink(armed) == 0)
        std::rename(fifo, link);
    return result;
}
