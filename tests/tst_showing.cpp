// A showing that needs no hand: "Preko celog ekrana" starts the film in
// fullscreen with only the film on screen, and any film that ends in
// fullscreen leaves it; "Svaki dan" shows it again at the same minute
// every day. Checked from the X server: where the player's window is, what
// the screen shows, and the pointer it shows. Run on a bare X server and
// under openbox.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/VideoView.h"
#include "windows/ArmedPanel.h"

#include <QCheckBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

#include <QToolButton>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <ctime>
#include <memory>

namespace {

const QString clip = QStringLiteral(TEST_MEDIA_DIR "/clip.avi");
const QString longFilm = QStringLiteral(TEST_MEDIA_DIR "/long.avi");

// A connection of the test's own to the X server, to look from outside.
class XServer {
public:
    XServer() : m_display(XOpenDisplay(nullptr)) {}
    ~XServer()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool isOpen() const { return m_display; }

    // Whether the pointer the server shows now has a pixel that is seen.
    bool pointerShown()
    {
        XFixesCursorImage* image = XFixesGetCursorImage(m_display);
        if (!image)
            return true;
        bool seen = false;
        for (int i = 0; i < image->width * image->height && !seen; ++i)
            seen = (image->pixels[i] >> 24) & 0xff;
        XFree(image);
        return seen;
    }
    // The window's place on the screen, null unless it is mapped.
    QRect placeOf(WId window)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_display, Window(window), &a) || a.map_state != IsViewable)
            return {};
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(m_display, Window(window), a.root, 0, 0, &x, &y, &child);
        return QRect(x, y, a.width, a.height);
    }
    // The window manager's _NET_WM_STATE of the window, as atom names.
    QStringList statesOf(WId window)
    {
        QStringList names;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        const Atom property = XInternAtom(m_display, "_NET_WM_STATE", False);
        if (XGetWindowProperty(m_display, Window(window), property, 0, 64, False, XA_ATOM, &type, &format, &count,
                               &after, &data) == Success && data) {
            for (unsigned long i = 0; i < count; ++i)
                if (char* name = XGetAtomName(m_display, reinterpret_cast<Atom*>(data)[i])) {
                    names << QString::fromLatin1(name);
                    XFree(name);
                }
            XFree(data);
        }
        return names;
    }
    bool windowManagerRunning()
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        const bool found = XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False,
                                              AnyPropertyType, &type, &format, &count, &after, &data) == Success
                           && count > 0;
        if (data)
            XFree(data);
        return found;
    }

private:
    Display* m_display;
};

// The share of the screen, read back from the X server, that is neither
// black nor the grey of a window: the film's own picture.
double filmShare(QScreen* screen)
{
    const QImage shot = screen->grabWindow(0).toImage();
    int lit = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 8)
        for (int x = 0; x < shot.width(); x += 8, ++all) {
            const QColor c = shot.pixelColor(x, y);
            lit += c.value() > 40 && (c.saturation() > 60 || c.value() > 250);
        }
    return all ? double(lit) / all : 0;
}

// The share of a picture read back from the X server that is the red of a
// film's first frame.
double redShare(const QImage& shot)
{
    int red = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 8)
        for (int x = 0; x < shot.width(); x += 8, ++all) {
            const QRgb p = shot.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    return all ? double(red) / all : 0;
}

} // namespace

class ShowingTest : public FormsFixture {
    Q_OBJECT
    XServer x;
    bool m_wm = false;

    MediaPlayer* player() { return Form1->plejer; }
    ArmedPanel* panel() { return Form1->armedPanel(); }

    // "yyyy-MM-dd hh:mm:ss.zzz" local, or "yyyy-MM-ddThh:mm:ssZ" in UTC for
    // an hour that comes twice.
    static QDateTime parseClock(const QString& at)
    {
        if (at.endsWith(QLatin1Char('Z')))
            return QDateTime::fromString(at, Qt::ISODate).toLocalTime();
        return QDateTime::fromString(at, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    }
    void confirmAt(const QDateTime& at, int hour, int minute)
    {
        fakeClock.time = at;
        confirmTime(hour, minute);
        QVERIFY(Form1->isArmed());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(x.isOpen());
        m_wm = x.windowManagerRunning();
        qInfo("%s", m_wm ? "under a window manager" : "no window manager");
    }

    // A script per row, through the scheduler's ticks on the test's clock:
    // "confirm CLOCK HH:MM", "daily" (turns "Svaki dan" on), "tick CLOCK X"
    // where X is P (a showing starts), - (nothing starts) or L (a film on
    // screen is left alone), "stop" (the bar's stop), "says TEXT" and
    // "never TEXT" (what the area says, or never says), "armed" and
    // "disarmed". Local time is Europe/Belgrade.
    void daily_data()
    {
        QTest::addColumn<QString>("film");
        QTest::addColumn<QString>("script");
        QTest::newRow("both off: one showing, as before")
            << clip
            << "confirm 2026-12-22 19:00:00.000 20:00; tick 2026-12-22 20:00:00.001 P; disarmed; "
               "tick 2026-12-23 20:00:00.001 -";
        QTest::newRow("three evenings at 20:00")
            << clip
            << "confirm 2026-12-22 19:00:00.000 20:00; daily; says danas u 20:00; "
               "tick 2026-12-22 19:59:59.001 -; tick 2026-12-22 20:00:00.001 P; armed; tick 2026-12-22 20:00:01.001 -; "
               "tick 2026-12-22 20:00:59.001 -; stop; says sutra u 20:00; says svaki dan; "
               "tick 2026-12-22 20:01:00.001 -; never propušteno; "
               "tick 2026-12-23 12:00:00.001 -; says danas u 20:00; tick 2026-12-23 19:59:57.001 -; "
               "tick 2026-12-23 20:00:00.001 P; stop; says sutra u 20:00; tick 2026-12-24 20:00:00.001 P; armed";
        // 29 March 2026: 02:00-02:59 does not come.
        QTest::newRow("28 to 30 March at 02:30")
            << clip
            << "confirm 2026-03-28 01:00:00.000 02:30; daily; tick 2026-03-28 02:30:00.001 P; stop; "
               "says prekosutra u 02:30; tick 2026-03-29 01:59:59.001 -; tick 2026-03-29 03:00:00.001 -; armed; "
               "says Vreme 02:30 je propušteno.; says sutra u 02:30; tick 2026-03-30 02:29:59.001 -; "
               "tick 2026-03-30 02:30:00.001 P; armed; stop; never propušteno; says sutra u 02:30";
        // 25 October 2026: 02:00-02:59 comes twice, at 00:00 and 01:00 UTC.
        QTest::newRow("24 to 26 October at 02:30")
            << clip
            << "confirm 2026-10-24 01:00:00.000 02:30; daily; tick 2026-10-24 02:30:00.001 P; stop; "
               "tick 2026-10-25T00:29:59Z -; tick 2026-10-25T00:30:00Z P; stop; says sutra u 02:30; "
               "tick 2026-10-25T01:29:59Z -; tick 2026-10-25T01:30:00Z -; tick 2026-10-25T01:31:00Z -; "
               "never propušteno; says sutra u 02:30; tick 2026-10-26 02:30:00.001 P; armed";
        QTest::newRow("a film still playing at the next day's minute")
            << longFilm
            << "confirm 2026-12-22 19:59:00.000 20:00; daily; tick 2026-12-22 20:00:00.001 P; "
               "tick 2026-12-23 19:59:57.001 L; tick 2026-12-23 20:00:00.001 L; tick 2026-12-23 20:00:01.001 L; "
               "tick 2026-12-23 20:01:00.001 L; armed; stop; says Vreme 20:00 je propušteno.; says sutra u 20:00; "
               "tick 2026-12-24 20:00:00.001 P; stop; never propušteno";
    }
    void daily()
    {
        QFETCH(QString, film);
        QFETCH(QString, script);
        Form1->film = film;
        int starts = 0, loads = 0;
        connect(player(), &MediaPlayer::filmOnScreenChanged, this, [&](bool on) { starts += on; });
        connect(player(), &MediaPlayer::fileLoaded, this, [&] { ++loads; });
        for (const QString& s : script.split(QLatin1Char(';'))) {
            const QString step = s.trimmed();
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString rest = step.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("confirm")) {
                const QTime t = QTime::fromString(rest.section(QLatin1Char(' '), -1), QStringLiteral("hh:mm"));
                confirmAt(parseClock(rest.section(QLatin1Char(' '), 0, -2)), t.hour(), t.minute());
            } else if (verb == QLatin1String("daily")) {
                click(panel()->dailyBox());
                QVERIFY(panel()->dailyBox()->isChecked());
            } else if (verb == QLatin1String("tick")) {
                fakeClock.time = parseClock(rest.section(QLatin1Char(' '), 0, -2));
                QVERIFY2(fakeClock.time.isValid(), qPrintable(step));
                const QString expect = rest.section(QLatin1Char(' '), -1);
                const int startsBefore = starts, loadsBefore = loads;
                const bool onScreen = player()->isFilmOnScreen();
                const double position = player()->position();
                deliverTick();
                if (expect == QLatin1String("P")) {
                    QVERIFY2(!onScreen, qPrintable(step));
                    QVERIFY2(starts == startsBefore + 1, qPrintable(step));
                    QTRY_VERIFY(player()->framesDrawn() > 0 && player()->isPlaying());
                } else if (expect == QLatin1String("L")) {
                    QVERIFY2(onScreen, qPrintable(step));
                    // Frames of the film after the tick: a load it had started
                    // would have said it was loaded before showing any.
                    const int frames = player()->framesDrawn();
                    QTRY_VERIFY(player()->framesDrawn() > frames + 3);
                    QVERIFY2(loads == loadsBefore, qPrintable(step));
                    QVERIFY2(player()->isFilmOnScreen() && player()->position() >= position, qPrintable(step));
                    QVERIFY(!panel()->isVisible());
                } else {
                    QVERIFY2(starts == startsBefore, qPrintable(step));
                }
            } else if (verb == QLatin1String("stop")) {
                QTRY_VERIFY(player()->isFilmOnScreen());
                click(barPart<QToolButton>(playerPart<ControlBar>(player()), "stop"));
                QTRY_VERIFY(panel()->isVisible());
            } else if (verb == QLatin1String("says")) {
                QVERIFY2(panel()->lines().contains(rest), qPrintable(panel()->lines().join(QLatin1String(" | "))));
            } else if (verb == QLatin1String("never")) {
                QVERIFY2(!panel()->lines().join(QLatin1Char(' ')).contains(rest),
                         qPrintable(panel()->lines().join(QLatin1String(" | "))));
            } else if (verb == QLatin1String("armed") || verb == QLatin1String("disarmed")) {
                QCOMPARE(Form1->isArmed(), verb == QLatin1String("armed"));
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
    }

    // Fullscreen at the minute: the player's window covers the screen the
    // main window is on, only the film shows (no bar, no pointer) from
    // the first frame, and the film's end brings back the window, the
    // area and the pointer. Any film that ends in fullscreen does so.
    void fullScreen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("chosen, prepared before the minute") << "chosen";
        QTest::newRow("chosen, not prepared") << "chosen, no preroll";
        QTest::newRow("chosen, every day") << "chosen, daily";
        QTest::newRow("F while the film plays") << "key";
    }
    void fullScreen()
    {
        QFETCH(QString, how);
        const bool chosen = how.startsWith(QLatin1String("chosen"));
        const bool daily = how.endsWith(QLatin1String("daily"));
        // Long enough to look at on a slow machine; sought to its end.
        Form1->film = longFilm;
        confirmAt(QDateTime(QDate(2026, 12, 22), QTime(19, 59, 30)), 20, 0);
        panel()->fullScreenBox()->setChecked(chosen);
        panel()->dailyBox()->setChecked(daily);
        // Without a window manager nobody hands the keyboard back from the
        // closed time window.
        if (!m_wm) {
            Form1->activateWindow();
            QTRY_VERIFY(Form1->isActiveWindow());
        }
        QScreen* screen = Form1->screen();
        // The pointer rests where the film will be, as a mouse left alone.
        QCursor::setPos(screen->geometry().center());
        QTRY_VERIFY(x.pointerShown());
        ControlBar* bar = playerPart<ControlBar>(player());
        bool barAtFirstFrame = true;
        connect(player(), &MediaPlayer::frameDrawn, this, [&] {
            if (player()->framesDrawn() == 1)
                barAtFirstFrame = bar->isVisible();
        });
        if (how != QLatin1String("chosen, no preroll")) {
            fakeClock.time = QDateTime(QDate(2026, 12, 22), QTime(19, 59, 57, 1));
            deliverTick();
            QCOMPARE(player()->preparedURL(), longFilm);
        }
        fakeClock.time = QDateTime(QDate(2026, 12, 22), QTime(20, 0, 0, 1));
        deliverTick();
        QCOMPARE(Form1->isArmed(), daily);
        if (!chosen) {
            QTRY_VERIFY(player()->framesDrawn() > 0);
            QVERIFY(!player()->isFullScreenMode());
            player()->setFocus();
            QTest::keyClick(player(), Qt::Key_F);
        }
        QVERIFY(player()->isFullScreenMode());
        QCOMPARE(bar->isVisible(), !chosen);
        const WId window = player()->winId();
        QTRY_COMPARE(x.placeOf(window), screen->geometry());
        if (m_wm)
            QTRY_VERIFY(x.statesOf(window).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")));
        QTRY_VERIFY(player()->framesDrawn() > 5);
        QVERIFY(player()->isPlaying());
        // No error box over what is read back.
        QVERIFY(!QApplication::activeModalWidget());
        // Judged on one read each time: a frame of its own may be darker.
        double share = 0;
        QVERIFY2(QTest::qWaitFor([&] { return (share = filmShare(screen)) > 0.6; }, guardMsecs), qPrintable(QString::number(share)));
        // For a person to look at.
        QString file = QString::fromLatin1(QTest::currentDataTag());
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        screen->grabWindow(0).save(QStringLiteral("showing-%1%2.png").arg(file, m_wm ? QStringLiteral("-openbox") : QString()));
        if (chosen) {
            // Hidden from the start, not after the usual while.
            QVERIFY(!barAtFirstFrame);
            QVERIFY(!bar->isVisible());
            QVERIFY(!x.pointerShown());
        } else {
            QTRY_VERIFY(!x.pointerShown());
        }
        // The end: back in the window, the area says what comes next, and
        // the pointer shows, where the film was.
        QVERIFY(player()->isFullScreenMode());
        QTRY_VERIFY(player()->duration() > 30);
        bar->seekRequested(player()->duration() - 1);
        QTRY_VERIFY(!player()->isFullScreenMode());
        QVERIFY(!player()->isWindow());
        QCOMPARE(player()->geometry(), QRect(35, 30, 245, 240));
        QVERIFY(bar->isVisible());
        QTRY_VERIFY(panel()->isVisible());
        // (The clock still shows the minute: a whole day to the next one.)
        QCOMPARE(panel()->lines(), daily ? (QStringList{"long.avi", "Vreme puštanja:", "sutra u 20:00",
                                                        "preko celog ekrana, svaki dan", "za 24 h 0 min 0 s"})
                                         : (QStringList{"long.avi", "Podesite vreme puštanja."}));
        QTRY_VERIFY(x.pointerShown());
        QTRY_VERIFY(x.placeOf(Form1->winId()).contains(QCursor::pos()));
        QCOMPARE(x.placeOf(window), QRect());
        // The window is back as it was, on top for the user.
        QTRY_VERIFY(Form1->isActiveWindow());
    }

    // An armed fullscreen showing shows the film's own first frame first
    // (only it is red), every time: read back from the X server once the
    // player's first paint of the film has reached it, before any other
    // can. Prepared before the minute at the screen's size, or not; the
    // desktop is not covered before the minute.
    void anArmedFullScreenShowingStartsFromTheFirstFrame_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::newRow("prepared before the minute") << true;
        QTest::newRow("not prepared") << false;
    }
    void anArmedFullScreenShowingStartsFromTheFirstFrame()
    {
        QFETCH(bool, prepared);
        QTemporaryDir dir;
        const QString film = dir.filePath(QStringLiteral("prvi.mkv"));
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("color=c=blue:size=320x240:rate=25:duration=5"), QStringLiteral("-vf"),
                         QStringLiteral("drawbox=c=red:t=fill:enable='eq(n,0)'"), QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p"), QStringLiteral("-c:v"), QStringLiteral("libx264"), film}));
        Form1->film = film;
        QScreen* screen = Form1->screen();
        const QSize screenPixels = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
        // Inside the picture (4:3, fitted to the screen), near its corner
        // away from the main window: seen as soon as the player's window is,
        // even before a window manager has raised it over the others.
        const QSize fitted = QSize(4, 3).scaled(screen->geometry().size(), Qt::KeepAspectRatio);
        const QPoint corner = screen->geometry().center() + QPoint(fitted.width(), fitted.height()) / 2 - QPoint(12, 12);
        for (int play = 1; play <= 3; ++play) {
            const QString which = QStringLiteral("play %1").arg(play);
            confirmAt(QDateTime(QDate(2026, 12, 22), QTime(19, 59, 30)), 20, 0);
            panel()->fullScreenBox()->setChecked(true);
            if (prepared) {
                fakeClock.time = QDateTime(QDate(2026, 12, 22), QTime(19, 59, 57, 1));
                deliverTick();
                QCOMPARE(player()->preparedURL(), film);
                // Its first frame waits, rendered at the screen's size...
                QTRY_COMPARE(playerPart<VideoView>(player())->heldSize(), screenPixels);
            }
            // ...and nothing of it is on the screen yet.
            QVERIFY(!player()->isWindow());
            // (A window's icon may have a red pixel or two.)
            QVERIFY2(redShare(screen->grabWindow(0).toImage()) < 0.01, qPrintable(which));
            // Read through the program's own connection to the X server,
            // after the paint's: what that paint put on the screen.
            struct Seen {
                bool asked = false;
                QColor colour;
            };
            auto first = std::make_shared<Seen>();
            const auto seen = connect(player(), &MediaPlayer::frameDrawn, screen, [first, screen, corner] {
                if (std::exchange(first->asked, true))
                    return;
                QMetaObject::invokeMethod(screen, [first, screen, corner] {
                    first->colour = screen->grabWindow(0, corner.x() - 2, corner.y() - 2, 5, 5).toImage().pixelColor(2, 2);
                }, Qt::QueuedConnection);
            });
            const auto cut = qScopeGuard([seen] { disconnect(seen); });
            fakeClock.time = QDateTime(QDate(2026, 12, 22), QTime(20, 0, 0, 1));
            deliverTick();
            QVERIFY(player()->isFullScreenMode());
            // Whatever of the film the X server shows before that paint
            // (prepared, its first frame put under the window as it maps) is
            // the first frame too: never a blue one before the red.
            const auto isRed = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
            const auto isBlue = [](const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
            bool redSeen = false;
            QString blueFirst;
            const auto look = [&] {
                if (!first->colour.isValid()) {
                    const QColor c = screen->grabWindow(0, corner.x() - 2, corner.y() - 2, 5, 5).toImage().pixelColor(2, 2);
                    redSeen = redSeen || isRed(c);
                    if (isBlue(c) && !redSeen && blueFirst.isEmpty())
                        blueFirst = c.name();
                }
                return first->colour.isValid();
            };
            QTRY_VERIFY(look());
            QVERIFY2(blueFirst.isEmpty(), qPrintable(QStringLiteral("%1: %2 before the first frame").arg(which, blueFirst)));
            const QColor colour = first->colour;
            QVERIFY2(isRed(colour), qPrintable(QStringLiteral("%1: %2").arg(which, colour.name())));
            // On the screen, in the player's window where the X server has it.
            QTRY_COMPARE(x.placeOf(player()->winId()), screen->geometry());
            QVERIFY(player()->isPlaying());
            // Stopped on a blue frame, so no red of this play is left over
            // (the window keeps its last picture until it is painted again).
            const int frames = player()->framesDrawn();
            QTRY_VERIFY(player()->framesDrawn() > frames + 2);
            click(barPart<QToolButton>(playerPart<ControlBar>(player()), "stop"));
            QTRY_VERIFY(!player()->isFullScreenMode());
            QTRY_VERIFY(panel()->isVisible());
        }
    }

    // Fullscreen with no film, the area's texts over the picture: a real
    // move of the mouse over them brings back the pointer and the bar.
    void theMouseBringsThePointerBackOverTheArea()
    {
        QScreen* screen = Form1->screen();
        const QPoint centre = screen->geometry().center();
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()),
                                                      QString::number(centre.y())});
        player()->setFullScreenMode(true);
        QTRY_COMPARE(x.placeOf(player()->winId()), screen->geometry());
        QVERIFY(panel()->isVisible());
        QTRY_VERIFY(!x.pointerShown());
        QVERIFY(!playerPart<ControlBar>(player())->isVisible());
        // Over the hint's text, not over the picture itself.
        const QPoint over = centre + QPoint(6, 3);
        QWidget* under = QApplication::widgetAt(over);
        QVERIFY(under && panel()->isAncestorOf(under));
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(over.x()),
                                                      QString::number(over.y())});
        QTRY_VERIFY(x.pointerShown());
        QVERIFY(playerPart<ControlBar>(player())->isVisible());
        QTest::keyClick(player(), Qt::Key_Escape);
        QVERIFY(!player()->isFullScreenMode());
    }

    // A film the player could not start goes back out of fullscreen at once,
    // with its error box over the main window.
    void aFilmThatCannotPlayLeavesNoEmptyFullScreen()
    {
        Form1->film = QStringLiteral(TEST_MEDIA_DIR "/nema.avi");
        confirmAt(QDateTime(QDate(2026, 12, 22), QTime(19, 59, 30)), 20, 0);
        panel()->fullScreenBox()->setChecked(true);
        auto error = dismissNextMessage();
        fakeClock.time = QDateTime(QDate(2026, 12, 22), QTime(20, 0, 0, 1));
        deliverTick();
        QVERIFY(!player()->isFullScreenMode());
        QTRY_VERIFY(error->seen);
        QCOMPARE(error->text, QStringLiteral("Film \"%1\" ne može da se pusti: fajl ne postoji.").arg(Form1->film));
        QVERIFY(!player()->isWindow());
        QVERIFY(panel()->isVisible());
        QTRY_VERIFY(x.pointerShown());
    }
};

int main(int argc, char** argv)
{
    // Local time as in Serbia, with its daylight-saving changes.
    qputenv("TZ", "Europe/Belgrade");
    tzset();
    Application app(argc, argv);
    ShowingTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_showing.moc"
