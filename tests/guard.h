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

// Qt's QTRY_ macros give up after 5 s, which a busy machine outlasts: here
// they wait up to the guard.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, guardMsecs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, guardMsecs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, guardMsecs)
