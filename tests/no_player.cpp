// Preloaded into the program to stand for a machine without the player:
// opening libmpv fails as it does when the library is not installed.

#include <dlfcn.h>

#include <cstring>

extern "C" void* dlopen(const char* file, int mode)
{
    using Open = void* (*)(const char*, int);
    static const Open next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "dlopen"));
    if (file && std::strstr(file, "libmpv"))
        file = "/nonexistent/libmpv.so.2";
    return next(file, mode);
}
