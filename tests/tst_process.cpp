// The program as a process: its exit codes, the start-up failure box,
// SIGTERM ending it the normal way in every state, closing its window ending
// it however the film's file behaves, and nothing kept in the user's home
// between runs.

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <QtGui/qguiapplication_platform.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <xcb/xcb.h>

#include "process.h"

namespace {

// Whether keys typed now reach the window.
bool hasFocus(const QString& window, int timeoutMs = guardMsecs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
        xdotool.waitForFinished(guardMsecs);
        if (QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed() == window)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// Whether a film moves in the player area, read from the X server's own
// pixels: lit, and then another look of it, a later frame.
bool filmMovesOnScreen()
{
    // The video area: the player at 35,30 of the window at 222,113, above
    // its control bar.
    const QRect area(222 + 35, 113 + 30, 245, 180);
    const auto look = [&] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area); };
    const auto isLit = [](const QImage& a) {
        int lit = 0;
        for (int y = 0; y < a.height(); y += 5)
            for (int x = 0; x < a.width(); x += 5)
                lit += qGray(a.pixel(x, y)) > 40;
        return lit > (a.width() / 5) * (a.height() / 5) / 3;
    };
    QImage first;
    return QTest::qWaitFor([&] { return isLit(first = look()); }, guardMsecs)
           && QTest::qWaitFor([&] { return look() != first; }, guardMsecs);
}

// Whether the area names a film, read from the screen: its name stands in
// white above the grey line of what to do next, where without a film there
// is the grey line alone.
bool filmNamedInTheArea()
{
    const QImage area = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(QRect(222 + 35, 113 + 30, 245, 180));
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (qGray(area.pixel(x, y)) > 200)
                return true;
    return false;
}

// The time set in a test is the current minute, preset by the time window:
// the program's clock is the system's, so that minute must outlast opening
// the window, confirming it and the tick after. Returns once at least this
// much of a minute is left (the next one begun, if need be), with the time.
// (It takes up to 1 s here beside 15 busy loops, 4 s under sanitizers.)
#if defined(__SANITIZE_ADDRESS__)
constexpr int settingMsecs = 20000;
#else
constexpr int settingMsecs = 10000;
#endif

int msecsLeftInMinute() { return 60000 - QTime::currentTime().msecsSinceStartOfDay() % 60000; }

QDateTime atAFreshMinute()
{
    if (!QTest::qWaitFor([] { return msecsLeftInMinute() >= settingMsecs; }, guardMsecs))
        return {};
    return QDateTime::currentDateTime();
}

// Where the confirmation fell, said should the film not come: the time was
// set at setAt, and is confirmed now.
QByteArray minuteNote(const QDateTime& setAt)
{
    const QDateTime now = QDateTime::currentDateTime();
    const bool same = setAt.toSecsSinceEpoch() / 60 == now.toSecsSinceEpoch() / 60;
    return QStringLiteral("confirmed %1 ms after the time window was opened, %2")
        .arg(setAt.msecsTo(now))
        .arg(same ? QStringLiteral("%1 ms before its minute ended").arg(msecsLeftInMinute())
                  : QStringLiteral("after its minute ended"))
        .toUtf8();
}

// Asks a window to close, as a window manager's close button does.
void closeWindow(const QString& window)
{
    xcb_connection_t* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto atom = [x](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window.toUInt();
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(x);
}

// Points link at target, in one step.
bool pointLink(const QString& link, const QString& target)
{
    const QString next = link + QStringLiteral(".novi");
    QFile::remove(next);
    return QFile::link(target, next) && ::rename(QFile::encodeName(next).constData(), QFile::encodeName(link).constData()) == 0;
}

// A visible window of that title other than the one given, within timeoutMs.
QString otherWindow(const QString& title, const QString& except, int timeoutMs = guardMsecs)
{
    QElapsedTimer t;
    t.start();
    do {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                  QLatin1Char('^') + title + QLatin1Char('$')});
        xdotool.waitForFinished(guardMsecs);
        for (const QString& id : QString::fromLatin1(xdotool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (id != except)
                return id;
        QTest::qWait(50);
    } while (t.elapsed() < timeoutMs);
    return {};
}

// Dismisses every window of that title with Return, topmost first, until
// none is left.
bool dismissBoxes(const QString& title)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < guardMsecs) {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
        search.waitForFinished(guardMsecs);
        const QStringList ids = QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (ids.isEmpty())
            return true;
        QProcess key;
        key.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), ids.constLast(),
                                              QStringLiteral("key"), QStringLiteral("Return")});
        key.waitForFinished(guardMsecs);
        QTest::qWait(50); // the box's own answer to the key, before looking again
    }
    return false;
}

} // namespace

class ProcessTest : public QObject {
    Q_OBJECT
    QProcess program;

    // The player's own threads run: it has joined.
    bool playerThreadRuns() const
    {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(program.processId());
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("mpv"))
                return true;
        }
        return false;
    }

    void start(const QStringList& environment = {}, const QStringList& arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : environment)
            env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(PUSTIFILM_BINARY), arguments);
        QVERIFY(program.waitForStarted(guardMsecs));
    }

    // Ends the program by SIGTERM, or by closing window as a window
    // manager's close button does; it ends the normal way with code, within
    // exitWithinMsecs of its own (the machine's delay taken out). Under
    // sanitizers its last part is the leak check, which a busy machine now
    // and then slows to seconds (the 4 s seen beside a 4K encode, against
    // 0.2 s without the check, while a small Qt program took 0.6 s): there
    // only that it ends.
    void endIt(const QString& window, int code)
    {
        EndTimer end(program);
        if (window.isEmpty())
            program.terminate();
        else
            closeWindow(window);
        if (!end.wait())
            QFAIL(QByteArray("the program did not end; " + stuckReport(program.processId())).constData());
        qInfo("%s %s", window.isEmpty() ? "SIGTERM:" : "closed:", qPrintable(end.figures()));
#if !defined(__SANITIZE_ADDRESS__)
        QVERIFY2(end.ownMsecs() < exitWithinMsecs, qPrintable(end.figures()));
#endif
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), code);
    }

private slots:
    void cleanup()
    {
        if (program.state() != QProcess::NotRunning) {
            if (QTest::currentTestFailed())
                qInfo("the program at the failure: %s", stuckReport(program.processId()).constData());
            program.kill();
            program.waitForFinished(guardMsecs);
        }
    }

    void playerMissingEndsStartupWithTheErrorBoxAndCode1()
    {
        // (A sanitizer build wants its runtime first; the shim may come first.)
        start({QStringLiteral("LD_PRELOAD=" NO_PLAYER_LIBRARY),
               QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0")});
        // How soon it comes is bench/'s; here only that it does.
        const QString box = findWindow(QStringLiteral("Application Error"));
        QVERIFY(!box.isEmpty());
        xdotool({"windowfocus", "--sync", box});
        xdotool({"key", "Return"});
        // No main window, from the box to the program's end, the last
        // thing it does.
        bool mainWindowSeen = !findWindow(QStringLiteral("Form1"), 0).isEmpty();
        QVERIFY(QTest::qWaitFor([&] {
            mainWindowSeen = mainWindowSeen || !findWindow(QStringLiteral("Form1"), 0).isEmpty();
            return program.state() == QProcess::NotRunning;
        }, guardMsecs));
        QVERIFY(!mainWindowSeen);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
    }

    // The window comes without waiting for the player's library, held back
    // here: the area says what it says, the film named is in it, and the
    // player joins once the library is there, to play the film then.
    void theWindowComesBeforeThePlayer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("named");
        const QString later = QTime::currentTime().addSecs(3 * 3600).toString(QStringLiteral("HH:mm"));
        QTest::newRow("nothing named") << QStringList() << false;
        QTest::newRow("a film named") << QStringList{QStringLiteral(TEST_MEDIA_DIR "/long.avi")} << true;
        QTest::newRow("a film armed for later") << QStringList{QStringLiteral("--at"), later, QStringLiteral(TEST_MEDIA_DIR "/long.avi")}
                                                << true;
    }
    void theWindowComesBeforeThePlayer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, named);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString gate = dir.filePath(QStringLiteral("gate"));
        start({QStringLiteral("LD_PRELOAD=" SLOW_PLAYER_LIBRARY), QStringLiteral("PUSTIFILM_TEST_PLAYER_GATE=") + gate,
               QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0")},
              arguments);
        const QString main = findWindow(QStringLiteral("Form1"));
        QVERIFY(!main.isEmpty());
        // Painted: the area's words over its dark ground, the film's name
        // among them where one is named.
        const QRect area(222 + 35, 113 + 30, 245, 180);
        QVERIFY(QTest::qWaitFor([&] {
            const QImage a = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    if (a.pixel(x, y) != a.pixel(0, 0))
                        return true;
            return false;
        }, guardMsecs));
        if (named)
            QVERIFY(QTest::qWaitFor(filmNamedInTheArea, guardMsecs));
        else
            QVERIFY(!filmNamedInTheArea());
        QVERIFY2(!playerThreadRuns(), stuckReport(program.processId()).constData());
        QFile(gate).open(QIODevice::WriteOnly);
        QVERIFY2(QTest::qWaitFor([this] { return playerThreadRuns(); }, guardMsecs), stuckReport(program.processId()).constData());
        if (named) {
            // The bar's play button, under the area.
            clickInMainWindow(46, 258);
            QVERIFY(filmMovesOnScreen());
        }
        endIt(main, 0);
    }

    // Its output read by a program that has since ended (a pipe to a pager,
    // a launcher that went away): the next line it writes does not end it.
    void anOutputClosedUnderItDoesNotEndIt()
    {
        QProcess reader;
        QProcess lone;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt then writes a line for every X event, the pointer's too.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.events=true"));
        lone.setProcessEnvironment(env);
        lone.setProcessChannelMode(QProcess::MergedChannels);
        lone.setStandardOutputProcess(&reader);
        reader.start(QStringLiteral("head"), {"-c", "1"});
        lone.start(QStringLiteral(PUSTIFILM_BINARY), QStringList());
        QVERIFY(lone.waitForStarted(guardMsecs));
        const QString main = findWindow(QStringLiteral("Form1"));
        QVERIFY(!main.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, guardMsecs));
        for (int x = 20; x < 300; x += 20)
            xdotool({"mousemove", QString::number(222 + x), QString::number(113 + 100)});
        QVERIFY(lone.state() == QProcess::Running);
        closeWindow(main);
        QVERIFY(lone.waitForFinished(guardMsecs));
        QCOMPARE(lone.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lone.exitCode(), 0);
    }

    void sigtermOverTheStartupFailureBoxEndsWithCode1()
    {
        start({QStringLiteral("LD_PRELOAD=" NO_PLAYER_LIBRARY),
               QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0")});
        QVERIFY(!findWindow(QStringLiteral("Application Error")).isEmpty());
        endIt({}, 1);
    }

    void noDisplayIsSaidPlainlyAndEndsWithCode1_data()
    {
        QTest::addColumn<QString>("display");
        QTest::newRow("none at all") << QString();
        // Servers take the lowest free number, never this one.
        QTest::newRow("one that cannot be reached") << ":65535";
    }
    void noDisplayIsSaidPlainlyAndEndsWithCode1()
    {
        QFETCH(QString, display);
        QTemporaryDir folder;
        QProcess lone;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        lone.setProcessEnvironment(env);
        lone.setWorkingDirectory(folder.path());
        lone.setProcessChannelMode(QProcess::SeparateChannels);
        lone.start(QStringLiteral(PUSTIFILM_BINARY), {});
        QVERIFY(lone.waitForFinished(guardMsecs));
        QCOMPARE(lone.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lone.exitCode(), 1);
        const QString said = QString::fromUtf8(lone.readAllStandardError());
        QVERIFY2(said.contains(QLatin1String("pustifilm: ")) && said.contains(QLatin1String("ekran")), qPrintable(said));
        // Nothing left behind: no core dump in the folder it ran in.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Ended by SIGTERM, or by closing the main window as a window manager's
    // close button does: at once, whatever is open or playing.
    void theProgramEndsNormally_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("closed");
        QTest::newRow("idle") << "idle" << false;
        QTest::newRow("time window shown") << "time window" << false;
        QTest::newRow("confirmation message open") << "message" << false;
        QTest::newRow("file dialog open") << "dialog" << false;
        QTest::newRow("playing a film") << "playing" << false;
        QTest::newRow("playing a film with sound") << "playing with sound" << false;
        QTest::newRow("playing a film with sound, its window closed") << "playing with sound" << true;
    }
    void theProgramEndsNormally()
    {
        QFETCH(QString, state);
        QFETCH(bool, closed);
        // The film to play comes as an "Open with" gives it: a long one,
        // still playing however slowly this build starts it.
        QTemporaryDir films;
        QStringList film;
        if (state == QLatin1String("playing")) {
            film << QStringLiteral(TEST_MEDIA_DIR "/long.avi");
        } else if (state == QLatin1String("playing with sound")) {
            // The sound output is the last part of the player to close.
            film << films.filePath(QStringLiteral("zvuk.avi"));
            QProcess ffmpeg;
            ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
            ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-f",
                                                    "lavfi", "-i", "sine=frequency=440", "-t", "40", "-c:v", "mpeg4", "-c:a",
                                                    "libmp3lame", "-shortest", film.constFirst()});
            QVERIFY(ffmpeg.waitForFinished(guardMsecs));
            QCOMPARE(ffmpeg.exitCode(), 0);
            state = QStringLiteral("playing");
        }
        start({}, film);
        const QString main = findWindow(QStringLiteral("Form1"));
        QVERIFY(!main.isEmpty());
        if (state != QLatin1String("idle") && state != QLatin1String("dialog")) {
            // Only a film to play needs its minute; the message says any.
            const QDateTime setAt = state == QLatin1String("playing") ? atAFreshMinute() : QDateTime::currentDateTime();
            QVERIFY(setAt.isValid());
            clickInMainWindow(400, 80);
            // Matched in ASCII: under the C locale Qt writes the old-style
            // window name in UTF-8 bytes that xdotool reads as Latin-1.
            const QString timeWindow = findWindow(QStringLiteral("Pode.*avanje vremena"));
            QVERIFY(!timeWindow.isEmpty());
            if (state == QLatin1String("message") || state == QLatin1String("playing")) {
                // OK sits at 75,75 (75 × 25) in the time window at 804,115.
                xdotool({"mousemove", "910", "200", "mousemove", "916", "202", "click", "1"});
                QVERIFY(!findWindow(QStringLiteral("Pustifilm")).isEmpty());
            }
            if (state == QLatin1String("playing")) {
                const QString message = findWindow(QStringLiteral("Pustifilm"));
                xdotool({"windowfocus", "--sync", message});
                QVERIFY(hasFocus(message));
                xdotool({"key", "Return"});
                QVERIFY(windowGone(QStringLiteral("Pustifilm")));
                const QByteArray note = minuteNote(setAt);
                qInfo("%s", note.constData());
                QVERIFY2(filmMovesOnScreen(), note.constData());
            }
        }
        if (state == QLatin1String("dialog")) {
            clickInMainWindow(400, 40);
            QVERIFY(!findWindow(QStringLiteral("Ucitavanje filma")).isEmpty());
        }
        endIt(closed ? main : QString(), 0);
    }

    // The film, through a link, misbehaves at the hand-over: the link turns
    // to a FIFO with no writer before the minute, or as it is opened, after
    // every check of it (an error box says so); or its reads never return.
    // Closing the main window then ends the program at once.
    void closingEndsTheProgramHoweverTheFilmBehaves_data()
    {
        QTest::addColumn<QString>("trick");
        QTest::newRow("turned to a FIFO just before the minute") << "before";
        QTest::newRow("turned to a FIFO as it is opened") << "at open";
        QTest::newRow("reads that never return") << "stall";
    }
    void closingEndsTheProgramHoweverTheFilmBehaves()
    {
        QFETCH(QString, trick);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString film = folder.filePath(QStringLiteral("film.avi")), fifo = folder.filePath(QStringLiteral("cev.avi")),
                      link = folder.filePath(QStringLiteral("veza.avi")), toFifo = folder.filePath(QStringLiteral("ka_cevi")),
                      armed = folder.filePath(QStringLiteral("sad")), stalled = folder.filePath(QStringLiteral("zastoj"));
        QVERIFY(QFile::copy(QStringLiteral(TEST_MEDIA_DIR "/long.avi"), film));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(pointLink(link, film));
        QVERIFY(QFile::link(fifo, toFifo));
        QStringList environment;
        if (trick != QLatin1String("before"))
            environment = {QStringLiteral("LD_PRELOAD=" FILM_TRICKS_LIBRARY),
                           QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0")};
        if (trick == QLatin1String("at open"))
            environment << QStringLiteral("PUSTIFILM_FLIP_LINK=") + link << QStringLiteral("PUSTIFILM_FLIP_ARMED=") + armed
                        << QStringLiteral("PUSTIFILM_FLIP_TO=") + toFifo;
        if (trick == QLatin1String("stall"))
            environment << QStringLiteral("PUSTIFILM_STALL_FILE=") + QFileInfo(film).canonicalFilePath()
                        << QStringLiteral("PUSTIFILM_STALL_NOTE=") + stalled;
        start(environment, {link});
        const QString main = findWindow(QStringLiteral("Form1"));
        QVERIFY(!main.isEmpty());
        // Its film taken (the window comes first, then the film): a link
        // turned before would be refused there, with a box of its own.
        QVERIFY(QTest::qWaitFor(filmNamedInTheArea, guardMsecs));
        const QDateTime setAt = atAFreshMinute();
        QVERIFY(setAt.isValid());
        // The trick set before the minute is: the time counts from OK, and
        // the film starts at the tick after it.
        if (trick == QLatin1String("before")) {
            QVERIFY(pointLink(link, fifo));
        } else if (trick == QLatin1String("at open")) {
            QFile arm(armed);
            QVERIFY(arm.open(QIODevice::WriteOnly));
        }
        // The time window's OK at this minute, then the confirmation's.
        QString message;
        confirmPresetTime(message);
        if (QTest::currentTestFailed())
            return;
        if (trick == QLatin1String("stall"))
            xdotool({"key", "Return"});
        const QByteArray note = minuteNote(setAt);
        qInfo("%s", note.constData());
        if (trick == QLatin1String("stall")) {
            // The player waits for the file; nothing else does. Every check
            // of the film comes before the player reads it, and no answer
            // of the player's after: no box once it is stuck in the read.
            QVERIFY(windowGone(QStringLiteral("Pustifilm")));
            QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(stalled); }, guardMsecs), note.constData());
            QVERIFY(findWindow(QStringLiteral("Pustifilm"), 0).isEmpty());
        } else {
            // The error box comes over the confirmation, still open: both
            // are dismissed, the one on top first.
            const QString error = otherWindow(QStringLiteral("Pustifilm"), message);
            QVERIFY2(!error.isEmpty(), (QByteArrayLiteral("no error box for the FIFO: ") + note).constData());
            QCOMPARE(QFileInfo(link).symLinkTarget(), fifo);
            QVERIFY(dismissBoxes(QStringLiteral("Pustifilm")));
        }

        // A box left open would keep the close from the main window.
        endIt(main, 0);
    }

    // Qt's file dialog would keep its folder history, last folder and view
    // in the user's settings, and read them back at the next start.
    void keepsNothingInTheHome()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // A session bus, as on a desktop: without one, D-Bus starts one for
        // the display and notes it in the home.
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QVERIFY(bus.waitForStarted(guardMsecs));
        QVERIFY(bus.waitForReadyRead(guardMsecs));
        const QString address = QString::fromLatin1(bus.readLine()).trimmed();
        // The film given as "Open with" gives it, so the dialog offers it: a
        // name typed there brings up the completion list whenever the folder
        // has been read, before the Return or after it.
        start({QStringLiteral("HOME=") + home.path(), QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(".config"),
               QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + address},
              {QStringLiteral(TEST_MEDIA_DIR "/clip.avi")});
        QVERIFY(!findWindow(QStringLiteral("Form1")).isEmpty());
        // A film chosen, then the dialog opened again and cancelled.
        clickInMainWindow(400, 40);
        QVERIFY(hasFocus(findWindow(QStringLiteral("Ucitavanje filma"))));
        xdotool({"key", "Return"});
        QVERIFY(windowGone(QStringLiteral("Ucitavanje filma")));
        clickInMainWindow(400, 40);
        QVERIFY(hasFocus(findWindow(QStringLiteral("Ucitavanje filma"))));
        xdotool({"key", "Escape"});
        QVERIFY(windowGone(QStringLiteral("Ucitavanje filma")));
        program.terminate();
        QVERIFY(program.waitForFinished(guardMsecs));
        QCOMPARE(program.exitCode(), 0);
        bus.terminate();
        QVERIFY(bus.waitForFinished(guardMsecs));

        QStringList written;
        QDirIterator files(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            written << files.next();
        QVERIFY(!QFileInfo::exists(home.filePath(".config/QtProject.conf")));
        QCOMPARE(written, QStringList());
    }
};

QTEST_MAIN(ProcessTest)
#include "tst_process.moc"
