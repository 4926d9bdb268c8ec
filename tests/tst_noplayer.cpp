// Start-up on a machine where the player's library cannot be used: the
// start-up failure box says why, and the program ends with code 1. In this
// process the library is missing (the no-player library makes opening it
// fail) or, run again with the broken player library's folder, found but
// needing a function that a library under it lacks; the program itself is
// run both ways.

#include "support.h"
#include "process.h"

#include "player/MpvLoader.h"
#include "support/Error.h"

#include <QProcess>
#include <QRegularExpression>

class NoPlayerTest : public QObject {
    Q_OBJECT
    // What the dynamic loader says, as patterns.
    static QString missing()
    {
        return QStringLiteral("\\S*libmpv\\.so\\.2: cannot open shared object file: No such file or directory");
    }
    static QString broken()
    {
        return QRegularExpression::escape(QStringLiteral(BROKEN_PLAYER_DIR "/libmpv.so.2: undefined symbol: broken_player_newer_call"));
    }

private slots:
    void startupFailsWithTheLoadersReason()
    {
        // As the program starts: the window comes without the library,
        // which opens on a thread of its own.
        application()->createForms();
        MpvLoader::loading().waitForFinished();
        std::exception_ptr failure;
        try {
            Form1->plejer->join();
        } catch (...) {
            failure = std::current_exception();
        }
        QVERIFY(failure);
        // Said again to whatever needs the player after that.
        QVERIFY_THROWS_EXCEPTION(Error, Form1->plejer->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.avi")));
        application()->destroyForms();
        const QString text = startupFailureText(failure);
        const QString reason = qEnvironmentVariable("LD_LIBRARY_PATH") == QLatin1String(BROKEN_PLAYER_DIR) ? broken() : missing();
        const QRegularExpression expected(
            QStringLiteral("^Exception Error in module tst_noplayer at [0-9A-F]{8}\\.\\n"
                           "Plejer ne može da se pokrene: biblioteka plejera nije dostupna \\(%1\\)\\.$")
                .arg(reason));
        QVERIFY2(expected.match(text).hasMatch(), qPrintable(text));
    }

    // The program itself, with its library missing, or found but needing a
    // function that a library under it lacks: the start-up failure box, and
    // its OK ends the program with code 1. Never the dynamic loader's own
    // end at the first call into the player (code 127, no box).
    void theProgramEndsWithTheBoxAndCode1_data()
    {
        // Without a folder, the no-player library this test runs with is
        // preloaded into the program too.
        QTest::addColumn<QString>("libraries");
        QTest::newRow("missing") << QString();
        QTest::newRow("a library under it lacks a function") << BROKEN_PLAYER_DIR;
    }
    void theProgramEndsWithTheBoxAndCode1()
    {
        QFETCH(QString, libraries);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!libraries.isEmpty()) {
            environment.remove(QStringLiteral("LD_PRELOAD"));
            environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PUSTIFILM_BINARY), {});
        QVERIFY(program.waitForStarted());
        // The box, or the program's end without one.
        QString box;
        QVERIFY(QTest::qWaitFor([&] {
            return program.state() == QProcess::NotRunning
                   || !(box = findWindow(QStringLiteral("Application Error"), 0)).isEmpty();
        }, guardMsecs));
        QVERIFY2(!box.isEmpty(), program.readAllStandardError().constData());
        QVERIFY(findWindow(QStringLiteral("Form1"), 0).isEmpty());
        xdotool({"windowfocus", "--sync", box});
        xdotool({"key", "Return"});
        QVERIFY(program.waitForFinished(guardMsecs));
        const QByteArray said = program.readAllStandardError();
        QVERIFY2(!said.contains("symbol lookup error"), said.constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
    }
};

PUSTIFILM_TEST_MAIN(NoPlayerTest)
#include "tst_noplayer.moc"
