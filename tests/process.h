#pragma once

// Shared pieces of the tests that drive the real program as a process: its
// windows found and clicked from outside with xdotool.

#include "guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>

// Limits of the program's own behaviour, never waits: a test waits for the
// event itself, up to guardMsecs. How soon it starts is bench/'s to measure
// (start-up to the painted window, beside a bare Qt window); how soon it
// ends is judged by EndTimer, without the machine's own delay. Sanitizer
// builds start slowly and check for leaks as the process ends, which takes
// time.
#if defined(__SANITIZE_ADDRESS__)
constexpr int exitWithinMsecs = 5000;
#else
constexpr int exitWithinMsecs = 1000;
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
        xdotool.waitForFinished(guardMsecs);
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
    QVERIFY(p.waitForFinished(guardMsecs));
    QCOMPARE(p.exitCode(), 0);
}

// What a process that does not answer is doing: the visible windows of the
// test's display by title and place, and where each of its threads waits
// in the kernel.
inline QByteArray stuckReport(qint64 pid)
{
    QByteArray report = "windows:";
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                             QStringLiteral("."), QStringLiteral("getwindowname"), QStringLiteral("%@"),
                                             QStringLiteral("getwindowgeometry"), QStringLiteral("%@")});
    search.waitForFinished(guardMsecs);
    report += search.readAllStandardOutput().replace('\n', "; ");
    report += " threads:";
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto read = [&](const char* what) {
            QFile f(tasks + QLatin1Char('/') + task + QLatin1Char('/') + QLatin1String(what));
            return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
        };
        report += ' ' + read("comm") + '@' + read("wchan");
    }
    return report;
}

// Times a process's end from now, with the machine's own delay taken out: a
// small Qt program (this test, listing its functions) is run over and over
// from the same moment until the process has ended, and the longest it took
// to start and end is what this machine, however busy, added to any
// program's end right then (a busy machine stalls a program for a second at
// a time, now and then, which one run alone may miss).
class EndTimer {
public:
    explicit EndTimer(QProcess& process)
    {
        QObject::connect(&process, &QProcess::finished, &m_context, [this] { m_ended = m_clock.elapsed(); });
        QObject::connect(&m_reference, &QProcess::finished, &m_context, [this] {
            m_longest = std::max(m_longest, m_clock.elapsed() - m_referenceStarted);
            ++m_references;
            if (m_ended < 0)
                startReference();
        });
        m_reference.setStandardOutputFile(QProcess::nullDevice());
        m_reference.setStandardErrorFile(QProcess::nullDevice());
        m_clock.start();
        startReference();
    }
    // The process ended within the guard. The reference run under way then
    // is let end too; one that does not counts for as long as it ran.
    bool wait()
    {
        if (!QTest::qWaitFor([this] { return m_ended >= 0; }, guardMsecs))
            return false;
        if (!m_reference.waitForFinished(guardMsecs)) {
            m_longest = std::max(m_longest, m_clock.elapsed() - m_referenceStarted);
            m_reference.kill();
            m_reference.waitForFinished(guardMsecs);
        }
        return true;
    }
    qint64 ownMsecs() const { return m_ended - m_longest; }
    QString figures() const
    {
        return QStringLiteral("ended after %1 ms; a small Qt program, run %2 meanwhile, took up to %3 ms")
            .arg(m_ended)
            .arg(m_references == 1 ? QStringLiteral("once") : QStringLiteral("%1 times").arg(m_references))
            .arg(m_longest);
    }

private:
    void startReference()
    {
        m_referenceStarted = m_clock.elapsed();
        m_reference.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    }

    QProcess m_reference;
    QObject m_context;
    QElapsedTimer m_clock;
    qint64 m_ended = -1;
    qint64 m_referenceStarted = 0;
    qint64 m_longest = 0;
    int m_references = 0;
};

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
