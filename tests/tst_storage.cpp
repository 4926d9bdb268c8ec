// The film's storage, through the real program: a share that hangs (stood
// in for by a preloaded library that makes one path's calls never return)
// holds neither the window nor the program's end, and a subtitle far too
// large to help is left out without holding the film or the memory. The
// program's clock is moved by libfaketime, so a minute is seconds away; the
// film carries its frame number in its pixels, read from the X server.

#include "process.h"
#include "support.h"

#include "player/MediaPlayer.h"
#include "player/TrackMenu.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>

namespace {

constexpr int fps = 10;
// How far ahead of the minute the program is started (it must be up 10 s
// before it, when the share hangs, also on a machine busy with other work),
// and how late after the limit the error box may come on a busy machine.
#if defined(__SANITIZE_ADDRESS__)
constexpr int leadSecs = 40;
constexpr int slackMsecs = 6000;
#else
constexpr int leadSecs = 22;
constexpr int slackMsecs = 1500;
#endif
// The storage's limit, as the program keeps it.
constexpr int limitMsecs = 2000;
constexpr int bits = 10;
const char* const fakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
// The player's picture in the main window at its layout place.
const QRect area(257, 143, 245, 200);

// A grey film whose top strip holds its frame number in black and white
// cells, lowest bit on the left.
bool makeNumberedFilm(const QString& path, int seconds)
{
    const QString cells = QStringLiteral("if(between(Y,20,100),255*mod(floor(N/pow(2,floor(X/32))),2),128)");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("color=c=gray:size=320x240:rate=%1:duration=%2").arg(fps).arg(seconds), "-vf",
                  QStringLiteral("format=gray,geq=lum='%1'").arg(cells), "-pix_fmt", "yuv420p", "-c:v", "ffv1", path});
    return ffmpeg.waitForFinished(guardMsecs) && ffmpeg.exitCode() == 0;
}

QImage areaOnScreen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area); }

// The frame number the screen shows in the area, or -1 where no film is.
int frameOnScreen()
{
    const QImage screen = areaOnScreen();
    QRect picture;
    for (int y = 0; y < screen.height(); y += 2)
        for (int x = 0; x < screen.width(); x += 2) {
            const int g = qGray(screen.pixel(x, y));
            if (g > 100 && g < 156)
                picture |= QRect(x, y, 1, 1);
        }
    int grey = 0;
    for (int y = picture.top(); y <= picture.bottom(); y += 4)
        for (int x = picture.left(); x <= picture.right(); x += 4) {
            const int g = qGray(screen.pixel(x, y));
            grey += g > 100 && g < 156;
        }
    if (picture.width() < 100 || grey * 16 < picture.width() * picture.height() / 2)
        return -1;
    int number = 0;
    for (int bit = 0; bit < bits; ++bit) {
        const int x = picture.left() + (bit * 32 + 16) * picture.width() / 320;
        const int y = picture.top() + 60 * picture.height() / 240;
        const int g = qGray(screen.pixel(x, y));
        if (g > 100 && g < 156)
            return -1;
        number |= (g > 128) << bit;
    }
    return number;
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

// Dismisses every window of that title with Return, topmost first.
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

// Resident memory of a process, in kB, from /proc.
qint64 residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A subtitle file of about size bytes: one short cue every 10 ms. Written
// with plain C formatting: a sanitizer build makes a million QStrings slow.
bool makeSubtitle(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    char cue[160];
    for (long long n = 1; file.size() + chunk.size() < size; ++n) {
        const long long ms = n * 10;
        const int length = std::snprintf(cue, sizeof cue, "%lld\n%02lld:%02lld:%02lld,%03lld --> %02lld:%02lld:%02lld,%03lld\nTitl broj %lld\n\n", n,
                                         ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000, (ms + 9) / 3600000,
                                         (ms + 9) / 60000 % 60, (ms + 9) / 1000 % 60, (ms + 9) % 1000, n);
        chunk.append(cue, length);
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    return file.write(chunk) == chunk.size();
}

} // namespace

// The real program, started for a minute moments away.
class StorageProcessTest : public QObject {
    Q_OBJECT
    // Made once the tests run: a run that only lists them (as the end's
    // reference program does) ends without destroying anything.
    std::unique_ptr<QTemporaryDir> dir;
    QString film;
    QProcess program;
    qint64 offsetSecs = 0;

    QDateTime fakeNow() const { return QDateTime::currentDateTime().addSecs(offsetSecs); }
    QDateTime fakeClockBeforeAMinute()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime minute = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addSecs(3600);
        offsetSecs = now.secsTo(minute.addSecs(-leadSecs));
        return minute;
    }
    // An invalid minute: the film alone on the command line.
    void start(const QString& filmPath, const QDateTime& minute, const QStringList& preload, const QStringList& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), (preload + QStringList{QStringLiteral(FAKETIME_PRELOAD)}).join(QLatin1Char(' ')));
        env.insert(QStringLiteral("FAKETIME"), QStringLiteral("%1%2").arg(offsetSecs >= 0 ? "+" : "").arg(offsetSecs));
        // Timers keep to the real steady clock; only the time of day moves.
        env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + ":verify_asan_link_order=0");
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir->filePath(QStringLiteral("config")));
        for (const QString& kv : extra)
            env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(PUSTIFILM_BINARY), minute.isValid() ? QStringList{"--at", minute.toString(QStringLiteral("hh:mm")), filmPath}
                                                                         : QStringList{filmPath});
        QVERIFY(program.waitForStarted(guardMsecs));
    }
    void endIt(const QString& window)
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
        QCOMPARE(program.exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY2(QFile::exists(QString::fromLatin1(fakeTime)), "libfaketime is not installed");
        QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("deljeno")));
        film = dir->filePath(QStringLiteral("deljeno/film.mkv"));
        QVERIFY(makeNumberedFilm(film, 8));
    }
    void cleanup()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(guardMsecs);
        }
        QFile::remove(dir->filePath(QStringLiteral("zaglavi")));
        QFile::remove(dir->filePath(QStringLiteral("zaglavljeno")));
        QFile::remove(dir->filePath(QStringLiteral("deljeno/film.srt")));
    }

    // From 10 s before the minute one of the film's files stops answering:
    // its path's stat calls, the film's opening or reads, or the reads of
    // the subtitle beside it. The countdown goes on, the error box comes at
    // the minute, and closing the window or SIGTERM ends the program at
    // once, with code 0.
    // (In two, each within the test library's watchdog.)
    void aHungStorageThenClosing_data() { hangs(); }
    void aHungStorageThenClosing() { hangThenEnd(false); }
    void aHungStorageThenSigterm_data() { hangs(); }
    void aHungStorageThenSigterm() { hangThenEnd(true); }

    // A film named on the command line whose share hangs already: the
    // window comes up, the box says the disk does not answer, and SIGTERM
    // ends the program at once.
    void aFilmOnAHungShareNamedOnTheCommandLine()
    {
        const QString armed = dir->filePath(QStringLiteral("zaglavi")), stuck = dir->filePath(QStringLiteral("zaglavljeno"));
        {
            QFile arm(armed);
            QVERIFY(arm.open(QIODevice::WriteOnly));
        }
        start(film, QDateTime(), {QStringLiteral(STORAGE_HANG_LIBRARY)},
              {QStringLiteral("PUSTIFILM_HANG_PATH=") + QFileInfo(film).canonicalFilePath(), QStringLiteral("PUSTIFILM_HANG_CALLS=stat"),
               QStringLiteral("PUSTIFILM_HANG_ARMED=") + armed, QStringLiteral("PUSTIFILM_HANG_NOTE=") + stuck});
        QVERIFY(!findWindow(QStringLiteral("Form1")).isEmpty());
        QVERIFY2(!findWindow(QStringLiteral("Pustifilm")).isEmpty(), "no box");
        QVERIFY(QFileInfo::exists(stuck));
        QVERIFY(dismissBoxes(QStringLiteral("Pustifilm")));
        endIt({});
    }

    // A 100 MB subtitle beside the film: the film starts at its minute, and
    // the program holds no more memory once it has ended than before.
    void aHugeSubtitleIsLeftOut();

private:
    void hangs()
    {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<bool>("subtitle");
        QTest::newRow("stat calls") << "stat" << false;
        QTest::newRow("the film's opening") << "open" << false;
        QTest::newRow("the film's reads") << "read" << false;
        QTest::newRow("the subtitle's reads") << "read" << true;
    }
    void hangThenEnd(bool sigterm)
    {
        QFETCH(QString, calls);
        QFETCH(bool, subtitle);
        const QString subtitlePath = dir->filePath(QStringLiteral("deljeno/film.srt"));
        if (subtitle) {
            QFile file(subtitlePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("1\n00:00:00,000 --> 00:00:05,000\nTitl\n");
        }
        const QString armed = dir->filePath(QStringLiteral("zaglavi")), stuck = dir->filePath(QStringLiteral("zaglavljeno"));
        const QDateTime minute = fakeClockBeforeAMinute();
        start(film, minute, {QStringLiteral(STORAGE_HANG_LIBRARY)},
              {QStringLiteral("PUSTIFILM_HANG_PATH=") + QFileInfo(subtitle ? subtitlePath : film).canonicalFilePath(),
               QStringLiteral("PUSTIFILM_HANG_CALLS=") + calls, QStringLiteral("PUSTIFILM_HANG_ARMED=") + armed,
               QStringLiteral("PUSTIFILM_HANG_NOTE=") + stuck});
        const QString main = findWindow(QStringLiteral("Form1"));
        QVERIFY(!main.isEmpty());
        QVERIFY2(fakeNow() < minute.addSecs(-10), "the program took too long to start");
        QVERIFY(QTest::qWaitFor([&] { return fakeNow() >= minute.addSecs(-10); }, guardMsecs));
        {
            QFile arm(armed);
            QVERIFY(arm.open(QIODevice::WriteOnly));
        }
        // Something of the program is stuck on the storage; the area still
        // changes as the countdown goes down, up to the box.
        QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(stuck); }, guardMsecs), "nothing reached the storage");
        QImage last = areaOnScreen();
        int changes = 0;
        QString box;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QImage now = areaOnScreen();
                changes += now != last;
                last = now;
                box = findWindow(QStringLiteral("Pustifilm"), 0);
                return !box.isEmpty();
            },
            guardMsecs));
        const qint64 late = minute.msecsTo(fakeNow());
        qInfo("the box came %lld ms after the minute; the area changed %d times once the storage hung", late, changes);
        QVERIFY2(changes >= 2, qPrintable(QString::number(changes)));
        // Not before the minute (to the second), and not long after the limit.
        QVERIFY2(late > -1000 && late < limitMsecs + slackMsecs, qPrintable(QString::number(late)));
        QVERIFY(dismissBoxes(QStringLiteral("Pustifilm")));
        QCOMPARE(frameOnScreen(), -1);
        endIt(sigterm ? QString() : main);
    }
};

void StorageProcessTest::aHugeSubtitleIsLeftOut()
{
    QVERIFY(makeSubtitle(dir->filePath(QStringLiteral("deljeno/film.srt")), qint64(100) << 20));
    const QDateTime minute = fakeClockBeforeAMinute();
    start(film, minute, {});
    QVERIFY(!findWindow(QStringLiteral("Form1")).isEmpty());
    // Before the film is opened out of sight, 3 s ahead of the minute.
    QVERIFY(QTest::qWaitFor([&] { return fakeNow() >= minute.addSecs(-5); }, guardMsecs));
    QVERIFY(fakeNow() < minute.addSecs(-4));
    const qint64 before = residentKb(program.processId());
    QVERIFY(before > 0);
    int first = -1;
    qint64 moved = 0;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const int number = frameOnScreen();
                     if (first < 0)
                         first = number;
                     moved = minute.msecsTo(fakeNow());
                     return first >= 0 && number > first;
                 },
                 guardMsecs),
             "the film does not move");
    qInfo("the film moved %lld ms after the minute", moved);
    QVERIFY2(moved < 3000, qPrintable(QString::number(moved)));
    QVERIFY(findWindow(QStringLiteral("Pustifilm"), 0).isEmpty());
    // Its end: the area is back.
    QVERIFY(QTest::qWaitFor([&] { return frameOnScreen() < 0; }, guardMsecs));
    const qint64 after = residentKb(program.processId());
    qInfo("resident: %lld kB before, %lld kB after the film", before, after);
    QVERIFY2(after - before < 50 * 1024, qPrintable(QStringLiteral("%1 kB before, %2 kB after").arg(before).arg(after)));
    endIt({});
}

// The player in the test's own windows, for what its menu says.
class StorageMenuTest : public FormsFixture {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void initTestCase()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    // The subtitle too large to use is named in the track menu, under
    // Titl, not to be chosen; the film plays.
    void aHugeSubtitleIsSaidInTheMenu()
    {
        const QString film = dir->filePath(QStringLiteral("film.mkv"));
        QVERIFY(makeNumberedFilm(film, 8));
        QVERIFY(makeSubtitle(dir->filePath(QStringLiteral("film.srt")), qint64(11) << 20));
        MediaPlayer* player = Form1->plejer;
        auto error = dismissNextError();
        player->setURL(film);
        QTRY_VERIFY(player->framesDrawn() > 3);
        const auto said = [player] {
            QStringList texts;
            for (const QAction* action : playerPart<TrackMenu>(player)->actions())
                if (!action->isEnabled())
                    texts << action->text();
            return texts;
        };
        QTRY_VERIFY2(said().contains(QStringLiteral("Titl je prevelik: film.srt")), qPrintable(said().join(u'|')));
        QVERIFY(!error->seen);
    }
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    StorageProcessTest process;
    StorageMenuTest menu;
    return QTest::qExec(&process, argc, argv) | QTest::qExec(&menu, argc, argv);
}

#include "tst_storage.moc"
