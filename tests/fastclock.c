/* Preloaded into the program: its steady clock (CLOCK_MONOTONIC) runs fast
 * by FASTCLOCK_RATE (1.001 unless set) from its first reading, as a media
 * clock whose crystal is off. The player paces a film without sound by that
 * clock; the time of day, and every other clock, is passed on untouched to
 * whatever comes next (libfaketime, or the C library). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef int (*clock_gettime_fn)(clockid_t, struct timespec*);

static _Atomic(clock_gettime_fn) next_clock;
static _Atomic int64_t first_nsecs = -1;
static double rate = 1.001;

__attribute__((constructor)) static void fastclock_init(void)
{
    const char* text = getenv("FASTCLOCK_RATE");
    if (text && *text) {
        char* end = 0;
        const double r = strtod(text, &end);
        if (end != text && r > 0.5 && r < 2)
            rate = r;
    }
}

static int next_gettime(clockid_t id, struct timespec* ts)
{
    clock_gettime_fn next = atomic_load(&next_clock);
    if (!next) {
        next = (clock_gettime_fn)dlsym(RTLD_NEXT, "clock_gettime");
        if (!next)
            return (int)syscall(SYS_clock_gettime, id, ts);
        atomic_store(&next_clock, next);
    }
    return next(id, ts);
}

int clock_gettime(clockid_t id, struct timespec* ts)
{
    const int status = next_gettime(id, ts);
    if (status != 0 || id != CLOCK_MONOTONIC)
        return status;
    const int64_t now = (int64_t)ts->tv_sec * 1000000000 + ts->tv_nsec;
    int64_t first = atomic_load(&first_nsecs);
    if (first < 0) {
        int64_t unset = -1;
        /* The first reading of any thread is the one all scale from. */
        if (!atomic_compare_exchange_strong(&first_nsecs, &unset, now))
            first = unset;
        else
            first = now;
    }
    /* A function of the real reading alone: never goes back, whichever
     * thread reads. */
    const int64_t scaled = first + (int64_t)((long double)(now - first) * rate);
    ts->tv_sec = (time_t)(scaled / 1000000000);
    ts->tv_nsec = (long)(scaled % 1000000000);
    return 0;
}
