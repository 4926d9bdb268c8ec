// Preloaded into the program, one path stands for a share that went away:
// once the file PUSTIFILM_HANG_ARMED exists, calls on PUSTIFILM_HANG_PATH
// never return. PUSTIFILM_HANG_CALLS says which: "stat" (the stat family and
// access), "open" (opening it and reading it) or "read" (reading it only).
// A file made at PUSTIFILM_HANG_NOTE says a call is stuck there.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Answers 1 only while PUSTIFILM_HANG_CALLS is exactly the word asked for and the flag file
// exists. The environment and the file are looked at afresh on each call, so a test can start the
// program healthy and make the file midway.
int armed(const char* calls)
{
    const char* want = getenv("PUSTIFILM_HANG_CALLS");
    const char* flag = getenv("PUSTIFILM_HANG_ARMED");
    // Both variables must be set before strcmp and the kernel see them. One word is compared
    // whole, so with "read" set, armed("open") and armed("stat") answer 0.
    if (!want || !flag || strcmp(want, calls) != 0)
        return 0;
    // Asked of the kernel itself: access() is one of the calls stood in for.
    return syscall(SYS_faccessat, AT_FDCWD, flag, F_OK) == 0;
}

// Leaves the note first, then parks the calling thread for good; the other threads run on.
[[noreturn]] void hang(void)
{
    const char* note = getenv("PUSTIFILM_HANG_NOTE");
    if (note) {
        // By system call, as openat is itself replaced below. Without O_EXCL a second stuck thread
        // finds the note already there and opens it without error.
        const int fd = int(syscall(SYS_openat, AT_FDCWD, note, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        if (fd >= 0)
            syscall(SYS_close, fd);
    }
    // pause() comes back after a signal handler has run, so one call would let the thread go on.
    for (;;)
        pause();
}

// Compares the text alone: another spelling of the same file, or a name relative to a directory
// descriptor, does not match. A null path matches nothing.
int isPath(const char* path)
{
    const char* hung = getenv("PUSTIFILM_HANG_PATH");
    return path && hung && strcmp(path, hung) == 0;
}

// Finds the file behind a descriptor by the link the kernel keeps for it in /proc. That link holds
// the absolute path with symbolic links resolved, so PUSTIFILM_HANG_PATH must be written that way
// for reads to match.
int isFd(int fd)
{
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = syscall(SYS_readlinkat, AT_FDCWD, link, path, sizeof path - 1);
    // A closed or invalid descriptor has no link, and counts as some other file.
    if (length <= 0)
        return 0;
    // readlinkat writes no terminator; the one byte held back from its size leaves room for it
    // here.
    path[length] = 0;
    return isPath(path);
}

// Runs ahead of the real call, so a hung path never reaches the next library. The path is compared
// first, which spares calls on other files the look at the flag.
void onPath(const char* path, const char* calls)
{
    if (isPath(path) && armed(calls))
        hang();
}

void onRead(int fd)
{
    static bool on = false;
    // Once seen armed, reads stay so even if the flag file is removed, and the flag is not asked
    // for again. "open" counts too, so a descriptor opened before the arming also hangs at its
    // next read.
    on = on || armed("open") || armed("read");
    if (on && isFd(fd))
        hang();
}

} // namespace

extern "C" {

#define NEXT(name) static void* next_##name; if (!next_##name) next_##name = dlsym(RTLD_NEXT, #name)

// The result buffer is only handed on, never looked into, so void* serves for the plain and the 64
// structures alike.
#define STAT_LIKE(name)                                                                                               \
    int name(const char* path, void* st)                                                                            \
    {                                                                                                                  \
        NEXT(name);                                                                                                    \
        onPath(path, "stat");                                                                                          \
        return ((int (*)(const char*, void*))next_##name)(path, st);                                                   \
    }
STAT_LIKE(stat)
STAT_LIKE(stat64)
STAT_LIKE(lstat)
STAT_LIKE(lstat64)

#define FSTATAT_LIKE(name)                                                                                            \
    int name(int dir, const char* path, void* st, int flags)                                                         \
    {                                                                                                                  \
        NEXT(name);                                                                                                    \
        onPath(path, "stat");                                                                                          \
        return ((int (*)(int, const char*, void*, int))next_##name)(dir, path, st, flags);                             \
    }
FSTATAT_LIKE(fstatat)
FSTATAT_LIKE(fstatat64)

int statx(int dir, const char* path, int flags, unsigned mask, void* st)
{
    NEXT(statx);
    // dir plays no part in the match, only in the call passed on.
    onPath(path, "stat");
    return ((int (*)(int, const char*, int, unsigned, void*))next_statx)(dir, path, flags, mask, st);
}

int access(const char* path, int mode)
{
    NEXT(access);
    // Grouped with the stat family, so one setting stops both ways of asking whether the file is
    // there.
    onPath(path, "stat");
    return ((int (*)(const char*, int))next_access)(path, mode);
}

int faccessat(int dir, const char* path, int mode, int flags)
{
    NEXT(faccessat);
    onPath(path, "stat");
    return ((int (*)(int, const char*, int, int))next_faccessat)(dir, path, mode, flags);
}

// The mode argument exists only when a file may be created, so it is fetched only then: O_WRONLY |
// O_CREAT with 0600 passes on 0600, plain O_RDONLY passes 0, which open ignores.
#define OPEN_LIKE(name)                                                                                               \
    int name(const char* path, int flags, ...)                                                                       \
    {                                                                                                                  \
        NEXT(name);                                                                                                    \
        va_list rest;                                                                                                  \
        va_start(rest, flags);                                                                                         \
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(rest, int)) : 0;                          \
        va_end(rest);                                                                                                  \
        onPath(path, "open");                                                                                          \
        return ((int (*)(const char*, int, ...))next_##name)(path, flags, mode);                                       \
    }
// With "read" set these pass straight through: the file opens, and the first read of it hangs.
OPEN_LIKE(open)
OPEN_LIKE(open64)

#define OPENAT_LIKE(name)                                                                                             \
    int name(int dir, const char* path, int flags, ...)                                                              \
    {                                                                                                                  \
        NEXT(name);                                                                                                    \
        va_list rest;                                                                                                  \
        va_start(rest, flags);                                                                                         \
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(rest, int)) : 0;                          \
        va_end(rest);                                                                                                  \
        onPath(path, "open");                                                                                          \
        return ((int (*)(int, const char*, int, ...))next_##name)(dir, path, flags, mode);                             \
    }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

ssize_t read(int fd, void* buffer, size_t size)
{
    NEXT(read);
    // Judged by the descriptor alone, so a read of any size hangs, at the end of the file too.
    onRead(fd);
    return ((ssize_t(*)(int, void*, size_t))next_read)(fd, buffer, size);
}

// The offset does not matter to the match; it is only passed on.
#define PREAD_LIKE(name)                                                                                              \
    ssize_t name(int fd, void* buffer, size_t size, off_t at)                                                        \
    {                                                                                                                  \
        NEXT(name);                                                                                                    \
        onRead(fd);                                                                                                    \
        return ((ssize_t(*)(int, void*, size_t, off_t))next_##name)(fd, buffer, size, at);                             \
    }
PREAD_LIKE(pread)
PREAD_LIKE(pread64)

ssize_t readv(int fd, const struct iovec* parts, int count)
{
    NEXT(readv);
    // Checked once for the whole call, before any of the parts is filled.
    onRead(fd);
    return ((ssize_t(*)(int, const struct iovec*, int))next_readv)(fd, parts, count);
}

} // extern "C"
