#pragma once

// Shared pieces of the tests that drive the real program as a process: its
// windows found and clicked from outside with xdotool.

#include "guard.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

// Sanitizer builds start slowly and check for leaks as the process ends,
// which takes time.
#if defined(__SANITIZE_ADDRESS__)
constexpr int exitWithinMsecs = 5000;
constexpr int startWithinMsecs = 60000;
#else
constexpr int exitWithinMsecs = 1000;
constexpr int startWithinMsecs = 10000;
#endif

// The first visible window with exactly this title, looked for at least
// once and for up to timeoutMs.
inline QString findWindow(const QString& title, int timeoutMs = guardMsecs)
{
    QElapsedTimer t;
    t.start();
    do {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
        xdotool.waitForFinished();
        const QString id = QString::fromLatin1(xdotool.readAllStandardOutput()).split(QLatin1Char('\n')).value(0);
        if (!id.isEmpty())
            return id;
        QTest::qWait(50);
    } while (t.elapsed() < timeoutMs);
    return {};
}

inline bool windowGone(const QString& title, int timeoutMs = guardMsecs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (findWindow(title, 0).isEmpty())
            return true;
        QTest::qWait(50);
    }
    return false;
}

inline void xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitCode(), 0);
}

// Clicks at a point of the main window's client area (no window manager
// here, so the client area starts at the window's position, 222,113).
inline void clickInMainWindow(int x, int y)
{
    xdotool({"mousemove", QString::number(222 + x - 5), QString::number(113 + y - 5)});
    xdotool({"mousemove", QString::number(222 + x), QString::number(113 + y), "click", "1"});
}

// Opens the time window with its button and confirms the preset time with
// its OK, from outside: message is then the confirmation's window, given
// the focus.
inline void confirmPresetTime(QString& message)
{
    clickInMainWindow(400, 80);
    QVERIFY(!findWindow(QStringLiteral("Pode.*avanje vremena")).isEmpty());
    // OK sits at 75,75 (75 × 25) in the time window at 804,115.
    xdotool({"mousemove", "910", "200", "mousemove", "916", "202", "click", "1"});
    message = findWindow(QStringLiteral("Pustifilm"));
    QVERIFY(!message.isEmpty());
    xdotool({"windowfocus", "--sync", message});
}
