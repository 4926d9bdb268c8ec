// Preloaded into the program to stand for a player library slow to load (a
// cold disk, a busy machine): opening libmpv waits until the file that
// PUSTIFILM_TEST_PLAYER_GATE names is there, up to a guard.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" void* dlopen(const char* file, int mode)
{
    using Open = void* (*)(const char*, int);
    static const Open next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "dlopen"));
    const char* gate = std::getenv("PUSTIFILM_TEST_PLAYER_GATE");
    if (file && gate && std::strstr(file, "libmpv"))
        for (int i = 0; i < 12000 && ::access(gate, F_OK) != 0; ++i)
            ::usleep(10000);
    return next(file, mode);
}
