#pragma once

#include "support/Clock.h"
#include "tests/OffsetClock.h"
#include "tests/parts.h"
#include "Unit1.h"
#include "startup/Application.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>

// The windows as at start-up, the main one on screen.
inline void openMainWindow()
{
    application()->createForms();
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1))
        std::fprintf(stderr, "the main window did not show\n");
    Form1->plejer->join();
}

// Runs the event loop as the program's own does, until done says so or
// for msecs: QTest's waits sleep 10 ms between passes, which would make
// timers and the X server's events look that much later than they are.
template <typename Done>
bool runLoopUntil(Done done, int msecs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer limit, look;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Looked at every millisecond; the loop sleeps in between and wakes for
    // any event as the program's does.
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    limit.start(msecs);
    look.start(1);
    loop.exec();
    return done();
}

// CPU time of this process, all threads, in seconds.
inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The steady clock in nanoseconds, the one outside observers (bench_watch,
// run.py) stamp what they see with.
inline long long steadyNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
