#pragma once

#include <QTest>

// How long any wait of the tests may last before it counts as a hang. Every
// wait ends on the event it waits for; this is only the guard, far above
// what a loaded machine needs. Sanitizer builds run several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int guardMsecs = 90000;
#else
constexpr int guardMsecs = 30000;
#endif

// Qt's QTRY_ macros give up after 5 s, which a busy machine outlasts, and
// on failing wait twice as long again before they say so. Here they wait
// up to the guard, by the clock, and fail at once.
#define PUSTIFILM_WAIT_FOR(expr) (void)QTest::qWaitFor([&]() -> bool { return (expr); }, guardMsecs)
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr)                                                                                              \
    do {                                                                                                               \
        PUSTIFILM_WAIT_FOR(expr);                                                                                      \
        QVERIFY(expr);                                                                                                 \
    } while (false)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                          \
    do {                                                                                                               \
        PUSTIFILM_WAIT_FOR(expr);                                                                                      \
        QVERIFY2(expr, messageExpression);                                                                             \
    } while (false)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected)                                                                                   \
    do {                                                                                                               \
        PUSTIFILM_WAIT_FOR((expr) == (expected));                                                                      \
        QCOMPARE(expr, expected);                                                                                      \
    } while (false)
