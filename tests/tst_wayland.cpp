// The program as a Wayland client: both windows, the file dialog, the
// confirmation message, an error box and a playing film, each read back
// from the compositor's screen, outside the program.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/VideoView.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QToolButton>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace {

// The X screen weston draws its output on.
class CompositorScreen {
public:
    CompositorScreen() : m_connection(xcb_connect(qgetenv("COMPOSITOR_X_DISPLAY").constData(), nullptr)) {}
    ~CompositorScreen() { xcb_disconnect(m_connection); }
    CompositorScreen(const CompositorScreen&) = delete;
    CompositorScreen& operator=(const CompositorScreen&) = delete;

    // Real input: the X server hands it to weston, weston to the program.
    bool input(const QStringList& xdotoolArguments) const
    {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("COMPOSITOR_X_DISPLAY"));
        xdotool.setProcessEnvironment(environment);
        xdotool.start(QStringLiteral("xdotool"), xdotoolArguments);
        return xdotool.waitForFinished(guardMsecs) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
    }
    // Clicks at point on the screen, then takes the pointer out of the way.
    // Weston follows the X pointer by its moves, from where its own pointer
    // is: a sweep from corner to corner puts the two together first.
    bool click(QPoint point) const
    {
        const QImage screen = grab();
        const QString right = QString::number(screen.width() - 1), bottom = QString::number(screen.height() - 1);
        const QString move = QStringLiteral("mousemove"), zero = QStringLiteral("0");
        return input({move, zero, zero, move, right, bottom, move, zero, zero,
                      move, QString::number(point.x()), QString::number(point.y()),
                      QStringLiteral("click"), QStringLiteral("1"), move, right, bottom});
    }

    bool isOpen() const { return !qEnvironmentVariableIsEmpty("COMPOSITOR_X_DISPLAY") && !xcb_connection_has_error(m_connection); }

    QImage grab() const
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_get_image_cookie_t cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0,
                                                            0, screen->width_in_pixels, screen->height_in_pixels, ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(m_connection, cookie, nullptr);
        if (!reply)
            return {};
        QImage image;
        const int w = screen->width_in_pixels, h = screen->height_in_pixels;
        // Depth 24 in 32-bit little-endian pixels: the bytes of RGB32.
        if (reply->depth == 24 && xcb_get_image_data_length(reply) == w * h * 4)
            image = QImage(xcb_get_image_data(reply), w, h, w * 4, QImage::Format_RGB32).copy();
        std::free(reply);
        return image;
    }

private:
    xcb_connection_t* m_connection;
};

bool near(QRgb a, QRgb b, int tolerance = 2)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A picture's colour bytes as they are, whatever its alpha says: a widget
// drawn into a window with an alpha channel is shown by its colours where
// the window says it is opaque.
QImage colours(const QImage& picture)
{
    QImage image = picture;
    if (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Where picture shows on screen, allowing a few pixels to differ (a text
// cursor blinks).
std::optional<QPoint> locate(const QImage& screenShot, const QImage& picture, int allowedMisses)
{
    const QImage screen = colours(screenShot);
    const QImage image = colours(picture);
    const auto at = [](const QImage& i, int x, int y) { return reinterpret_cast<const QRgb*>(i.constScanLine(y))[x]; };
    // Pixels that tell the image from its own background, spread over it,
    // are tried first at every place.
    QList<QPoint> telling;
    const QRgb background = at(image, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!near(at(image, x, y), background, 24))
                telling << QPoint(x, y);
    if (telling.isEmpty())
        return std::nullopt;
    QList<QPoint> samples;
    for (int i = 0; i < 32; ++i)
        samples << telling[qsizetype(i * (telling.size() - 1) / 31)];
    for (int top = 0; top + image.height() <= screen.height(); ++top)
        for (int left = 0; left + image.width() <= screen.width(); ++left) {
            int missed = 0;
            for (const QPoint& p : samples)
                if (!near(at(screen, left + p.x(), top + p.y()), at(image, p.x(), p.y())) && ++missed > 1)
                    break;
            if (missed > 1)
                continue;
            int misses = 0;
            for (int y = 0; y < image.height() && misses <= allowedMisses; ++y)
                for (int x = 0; x < image.width(); ++x)
                    misses += !near(at(screen, left + x, top + y), at(image, x, y));
            if (misses <= allowedMisses)
                return QPoint(left, top);
        }
    return std::nullopt;
}

// Qt's warnings about the platform: one would say that the program asked
// for something this compositor cannot do.
QStringList platformWarnings;
QtMessageHandler previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && context.category && QByteArray(context.category).startsWith("qt."))
        platformWarnings << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
    previousHandler(type, context, message);
}

} // namespace

class WaylandTest : public FormsFixture {
    Q_OBJECT
    CompositorScreen compositor;
    QTemporaryDir dir;

    // Waits until widget's window shows on the compositor's screen as the
    // widget draws itself; returns where.
    std::optional<QPoint> onScreen(QWidget* widget, int allowedMisses = 40)
    {
        std::optional<QPoint> where;
        QImage screen, drawn;
        const bool found = QTest::qWaitFor([&] {
            drawn = widget->grab().toImage();
            screen = compositor.grab();
            where = locate(screen, drawn, allowedMisses);
            return where.has_value();
        }, guardMsecs);
        if (!found) {
            screen.save(dir.filePath(widget->objectName() + QStringLiteral("-screen.png")));
            drawn.save(dir.filePath(widget->objectName() + QStringLiteral("-widget.png")));
            qWarning() << widget->objectName() << "not found on screen; pictures kept in" << dir.path();
            dir.setAutoRemove(false);
        }
        return where;
    }

    // Schedules film for the fake clock's minute; the next tick plays it.
    void playAtOnce(const QString& film)
    {
        Form1->film = film;
        fakeClock.set(10, 0, 30);
        confirmTime(10, 0);
        QVERIFY(Form1->isArmed());
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QVERIFY2(compositor.isOpen(), "run under tests/wayland.sh");
        QVERIFY(!compositor.grab().isNull());
        QVERIFY(dir.isValid());
        previousHandler = qInstallMessageHandler(keepMessage);
    }
    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
        QVERIFY2(platformWarnings.isEmpty(), qPrintable(platformWarnings.join(QLatin1Char('\n'))));
    }

    void mainWindowShows()
    {
        QVERIFY(Form1->Button1->isVisible() && Form1->Button2->isVisible() && Form1->plejer->isVisible());
        QCOMPARE(Form1->Button1->text(), QStringLiteral("Pronađi film"));
        QCOMPARE(Form1->Button2->text(), QStringLiteral("Podesi vreme puštanja"));
        QCOMPARE(Form1->plejer->geometry(), QRect(35, 30, 245, 240));
        // The layout's outer size, title bar included, drawn by the program
        // itself here.
        QTRY_COMPARE(Form1->frameGeometry().size(), QSize(545, 335));
        QTRY_VERIFY(Form1->isActiveWindow());
        QVERIFY(onScreen(Form1));
    }

    // The program itself, with only a Wayland display to go on, shows the
    // same main window and ends the normal way on SIGTERM.
    void programStartsAndEnds()
    {
        QVERIFY(onScreen(Form1));
        const QImage mainWindow = Form1->grab().toImage();
        // Ours, greyed, no longer looks like it; the program's new window
        // comes up on top.
        Form1->setEnabled(false);
        const QImage greyed = Form1->grab().toImage();
        // A loaded machine's compositor takes its time, and a grab taken
        // while it redraws may show neither look: each is judged on one grab.
        const auto onlyOursGreyed = [&] {
            const QImage screen = compositor.grab();
            return locate(screen, greyed, 40) && !locate(screen, mainWindow, 40);
        };
        QVERIFY(QTest::qWaitFor(onlyOursGreyed, guardMsecs));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(PUSTIFILM_BINARY), {});
        QVERIFY(program.waitForStarted(guardMsecs));
        QVERIFY(!qEnvironmentVariableIsSet("DISPLAY"));
        QVERIFY(QTest::qWaitFor([&] { return locate(compositor.grab(), mainWindow, 40).has_value(); }, guardMsecs));
        program.terminate();
        QVERIFY(program.waitForFinished(guardMsecs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Its window goes from the screen too, or the next test's clicks
        // could land on a picture of it.
        QVERIFY(QTest::qWaitFor(onlyOursGreyed, guardMsecs));
    }

    // Driven by real clicks and keys, through the compositor.
    void timeWindowOpensAndConfirms()
    {
        fakeClock.set(9, 41, 5);
        QTRY_VERIFY(Form1->isActiveWindow());
        const std::optional<QPoint> window = onScreen(Form1);
        QVERIFY(window);
        QVERIFY(compositor.click(*window + Form1->Button2->geometry().center()));
        QTRY_VERIFY(Form2->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(Form2, guardMsecs));
        QVERIFY(!Form1->isEnabled());
        QCOMPARE(Form2->satSpin->value(), 9);
        QCOMPARE(Form2->minutSpin->value(), 41);
        QVERIFY(onScreen(Form2));
        // It takes the keys at once: the hour is selected, ready to be typed
        // over. (The click first made the main window active for a moment.)
        QTRY_COMPARE(QApplication::focusWidget(), Form2->satSpin);
        QVERIFY(Form2->isActiveWindow());
        QVERIFY(compositor.input({QStringLiteral("type"), QStringLiteral("21")}));
        QTRY_COMPARE(Form2->satSpin->text(), QStringLiteral("21"));
        QVERIFY(compositor.input({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("type"), QStringLiteral("7")}));
        QTRY_COMPARE(Form2->minutSpin->text(), QStringLiteral("7"));
        std::optional<QPoint> shown;
        bool byKey = false;
        auto seen = onNextModal<QMessageBox>([&](QMessageBox* box) {
            if (QTest::qWaitForWindowExposed(box, guardMsecs))
                shown = onScreen(box);
            byKey = QTest::qWaitFor([&] { return box->isActiveWindow(); }, guardMsecs)
                    && compositor.input({QStringLiteral("key"), QStringLiteral("Return")})
                    && QTest::qWaitFor([&] { return !box->isVisible(); }, guardMsecs);
            if (!byKey)
                box->button(QMessageBox::Ok)->click();
        });
        QVERIFY(compositor.input({QStringLiteral("key"), QStringLiteral("Tab")}));
        QTRY_COMPARE(QApplication::focusWidget(), Form2->Button1);
        QVERIFY(compositor.input({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY(seen->seen);
        QCOMPARE(seen->text, QStringLiteral("Vreme puštanja filma je podešeno na 21:07 h"));
        QVERIFY(shown);
        QVERIFY(byKey);
        QTRY_VERIFY(Form1->isEnabled());
        QVERIFY(!Form2->isVisible());
        QCOMPARE(Form2->sat, 21);
        QCOMPARE(Form2->minut, 7);
    }

    void fileDialogPicksAFilm()
    {
        const QString film = QStringLiteral(TEST_MEDIA_DIR "/bars.avi");
        std::optional<QPoint> shown;
        auto seen = onNextModal<QFileDialog>([&](QFileDialog* dialog) {
            if (QTest::qWaitForWindowExposed(dialog, guardMsecs))
                shown = onScreen(dialog, 200);
            dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))->clearSelection();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(film);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        click(Form1->Button1);
        QTRY_VERIFY(seen->seen);
        QCOMPARE(seen->title, QStringLiteral("Ucitavanje filma"));
        QVERIFY(shown);
        QCOMPARE(Form1->film, film);
        QCOMPARE(Form1->plejer->settings().volume(), 100);
    }

    void badFilmShowsAnErrorBox()
    {
        QFile bad(dir.filePath(QStringLiteral("sum.avi")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        QByteArray noise(100000, Qt::Uninitialized);
        QRandomGenerator rng(11);
        for (char& c : noise)
            c = char(rng.bounded(256));
        bad.write(noise);
        bad.close();
        playAtOnce(bad.fileName());
        // The confirmation went by; the next box is the error.
        std::optional<QPoint> shown;
        auto seen = onNextModal<QMessageBox>([&](QMessageBox* box) {
            if (QTest::qWaitForWindowExposed(box, guardMsecs))
                shown = onScreen(box);
            box->button(QMessageBox::Ok)->click();
        });
        QTRY_VERIFY(seen->seen);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QVERIFY2(seen->text.contains(QStringLiteral("sum.avi")) && seen->text.contains(QStringLiteral("format fajla nije prepoznat")),
                 qPrintable(seen->text));
        QVERIFY(shown);
        QVERIFY(Form1->isEnabled());
    }

    void filmPlaysWithTheRightPixels()
    {
        playAtOnce(QStringLiteral(TEST_MEDIA_DIR "/bars.avi"));
        auto error = dismissNextMessage();
        MediaPlayer* player = Form1->plejer;
        QTRY_VERIFY(player->framesDrawn() > 5);
        QVERIFY(player->isPlaying());
        // Nothing may cover the picture.
        QVERIFY(!error->seen);
        QVERIFY(!QApplication::activeModalWidget());

        // The view shows the bars: grey, yellow and cyan among them.
        const QImage drawn = playerPart<VideoView>(player)->grab().toImage();
        const QImage drawnColours = colours(drawn);
        const auto shows = [&](QRgb colour) {
            for (int y = 0; y < drawnColours.height(); y += 2)
                for (int x = 0; x < drawnColours.width(); x += 2)
                    if (near(drawnColours.pixel(x, y), colour, 16))
                        return true;
            return false;
        };
        QVERIFY(shows(qRgb(191, 191, 191)) && shows(qRgb(191, 191, 0)) && shows(qRgb(0, 191, 191)));
        // Here the window's buffer has an alpha channel, and the frame's
        // padding byte lands in it; weston shows the opaque part of a window
        // by its colours alone. Said for whoever reads the log.
        int opaque = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                opaque += qAlpha(drawn.pixel(x, y)) == 255;
        qInfo("pixels of the drawn picture with an opaque alpha byte: %d of %d", opaque, int(drawn.width() * drawn.height()));
        // A surface that shows alpha: the frame the view copies onto it is
        // opaque in every pixel.
        VideoView* view = playerPart<VideoView>(player);
        QVERIFY(view->surfaceHasAlpha());
        const QImage& held = heldFrame(view);
        QVERIFY(!held.isNull());
        for (int y = 0; y < held.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(held.constScanLine(y));
            for (int x = 0; x < held.width(); ++x)
                QVERIFY2(row[x] >> 24 == 0xff, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }

        // And the compositor shows every pixel of it as drawn.
        QVERIFY(onScreen(playerPart<VideoView>(player), 0));

        // Full screen and back.
        click(barPart<QToolButton>(playerPart<ControlBar>(player), "fullScreen"));
        QTRY_VERIFY(player->isFullScreen());
        QTest::keyClick(player, Qt::Key_Escape);
        QTRY_VERIFY(!player->isWindow());
        QCOMPARE(player->geometry(), QRect(35, 30, 245, 240));
        QVERIFY(player->isPlaying());
        QVERIFY(!error->seen);
    }
};

PUSTIFILM_TEST_MAIN(WaylandTest)
#include "tst_wayland.moc"
