// Preloaded before libfaketime: the library then keeps no semaphore and
// shared memory of its own in /dev/shm. It makes them for the first program
// it runs in, names them to every program started from there, removes them
// when that program ends, and one started from it that opens them only
// after that ends at once ("sem_open failed"): a program started by gio,
// which is gone by then. A fixed offset needs none of it, and the library
// goes on without them where it cannot make its semaphore.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <stdarg.h>
#include <string.h>
#include <sys/types.h>

sem_t* sem_open(const char* name, int flags, ...)
{
    typedef sem_t* (*Open)(const char*, int, ...);
    static Open next;
    if (!next)
        next = (Open)dlsym(RTLD_NEXT, "sem_open");
    if (strncmp(name, "/faketime_sem_", 14) == 0) {
        errno = EACCES;
        return SEM_FAILED;
    }
    if (!(flags & O_CREAT))
        return next(name, flags);
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = va_arg(rest, mode_t);
    const unsigned value = va_arg(rest, unsigned);
    va_end(rest);
    return next(name, flags, mode, value);
}
