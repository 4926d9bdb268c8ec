#pragma once

#include "app/Clock.h"
#include "Unit1.h"
#include "app/Application.h"

#include <QDateTime>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>


struct Figures {
    double median, min, max;
};

inline Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

inline void print(const char* name, const std::vector<double>& values, const char* unit)
{
    const Figures f = figures(values);
    std::printf("%-34s median %8.2f %s   min %8.2f   max %8.2f   (n=%zu)\n", name, f.median, unit, f.min, f.max,
                values.size());
    std::fflush(stdout);
}

// The windows as at start-up, the main one on screen.
inline void openMainWindow()
{
    application()->createForms();
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1))
        std::fprintf(stderr, "the main window did not show\n");
}

// CPU time of this process, all threads, in seconds.
inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
