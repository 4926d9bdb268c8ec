// The program as a process, and the signals a session sends it: SIGHUP
// when the terminal that started it closes or the ssh session ends leaves
// an armed showing as it was; SIGTERM still ends the program normally.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <csignal>

#include <sys/types.h>

#include "process.h"

class SignalsTest : public QObject {
    Q_OBJECT
    QProcess program;

    static QImage look(const QString& window)
    {
        return QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
    }

    // The window's picture changes from what it is now, while the program
    // runs: the countdown, the one thing in it that moves while a showing
    // waits, went on to its next second.
    bool countdownGoesOn(const QString& window)
    {
        const QImage before = look(window);
        QImage now;
        const bool moved = QTest::qWaitFor([&] {
            now = look(window);
            return program.state() != QProcess::Running || (!now.isNull() && now != before);
        }, guardMsecs);
        return moved && program.state() == QProcess::Running && !before.isNull() && !now.isNull() && now != before;
    }

private slots:
    void cleanup()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    void hangupLeavesTheArmedShowing()
    {
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(PUSTIFILM_BINARY), {QStringLiteral(TEST_MEDIA_DIR "/long.avi")});
        QVERIFY(program.waitForStarted());
        const QString main = findWindow(QStringLiteral("Form1"), guardMsecs);
        QVERIFY(!main.isEmpty());

        // Armed two hours from now, typed over the preset hour, which the
        // time window selects for typing.
        clickInMainWindow(400, 80);
        const QString timeWindow = findWindow(QStringLiteral("Pode.*avanje vremena"));
        QVERIFY(!timeWindow.isEmpty());
        xdotool({"windowfocus", "--sync", timeWindow});
        xdotool({"type", QString::number((QTime::currentTime().hour() + 2) % 24)});
        // OK sits at 75,75 (75 × 25) in the time window at 804,115.
        xdotool({"mousemove", "910", "200", "mousemove", "916", "202", "click", "1"});
        const QString message = findWindow(QStringLiteral("Pustifilm"));
        QVERIFY(!message.isEmpty());
        xdotool({"windowfocus", "--sync", message});
        xdotool({"key", "Return"});
        QVERIFY(windowGone(QStringLiteral("Pustifilm")));
        QVERIFY(countdownGoesOn(main));

        // Sent, the signal is dropped when ignored, and when not it ends the
        // program from here on: what the window shows next came after it.
        QCOMPARE(::kill(pid_t(program.processId()), SIGHUP), 0);
        QVERIFY(countdownGoesOn(main));
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(findWindow(QStringLiteral("Form1"), 0), main);

        program.terminate();
        QVERIFY(program.waitForFinished(guardMsecs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // The X server gone while the program runs on it: said in Serbian, and
    // the program ends with 1.
    void aDisplayThatGoesAwayIsSaid()
    {
        QTemporaryDir dir;
        QProcess server;
        server.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                            QStringLiteral("exec Xvfb -displayfd 3 -nolisten tcp 3>'%1'").arg(dir.filePath("display"))});
        QVERIFY(server.waitForStarted());
        QFile number(dir.filePath(QStringLiteral("display")));
        QVERIFY(QTest::qWaitFor([&] { return number.size() > 0; }, guardMsecs));
        QVERIFY(number.open(QIODevice::ReadOnly));
        const QString display = QLatin1Char(':') + QString::fromLatin1(number.readAll().trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(PUSTIFILM_BINARY), {});
        QVERIFY(program.waitForStarted());
        // Its window on that server, as the server has it.
        QProcess search;
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"), {"search", "--sync", "--name", "^Form1$"});
        QVERIFY(search.waitForFinished(guardMsecs) && search.exitCode() == 0);

        server.kill();
        QVERIFY(server.waitForFinished(guardMsecs));
        QVERIFY(program.waitForFinished(guardMsecs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(program.readAllStandardError().contains("pustifilm: veza sa ekranom je prekinuta"), "not said");
    }
};

QTEST_MAIN(SignalsTest)
#include "tst_signals.moc"
