#pragma once

#include "support/Clock.h"
#include "tests/OffsetClock.h"
#include "tests/parts.h"
#include "Unit1.h"
#include "startup/Application.h"

#include <QDateTime>
#include <QTest>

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
