// Films in the shapes phones, cameras and encoders really make, played
// through the real program at the set minute: each shows moving pictures
// the right way up and letterboxed, or plays its sound, without an error
// box; the program stays alive and the next film plays.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/VideoView.h"

#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>

namespace {

// Played after each shape, to show that the player still works.
const QString clip = QStringLiteral(TEST_MEDIA_DIR "/clip.avi");

// A dark picture whose brightness and yellow dot move, with a red block in
// its top-left and a green one in its top-right corner: where they land
// tells how the picture was turned or mirrored.
QString marked(const QString& size, int rate = 25, double seconds = 8)
{
    // The moving dot stays small and low, well below the corner blocks, so
    // neither it nor the scaler's blur of it reaches one, however small the
    // picture.
    const QStringList wh = size.split(QLatin1Char('x'));
    // An eighth of the shorter side, kept between 2 and 8 pixels: 640x360 gives 45, cut to 8,
    // while 17x9 gives 1, raised to 2.
    const int dot = qBound(2, qMin(wh.value(0).toInt(), wh.value(1).toInt()) / 8, 8);
    // Drawn in 4:4:4 so that halved colour resolution does not smear the blocks before encoding.
    // The background has a duration and the dot has none, so shortest=1 is what ends the film. The
    // dot swings a quarter of the width to either side of the middle, at three quarters of the
    // height; %5, half its size, centres it on that path. Even at its darkest the grey stays above
    // the limit pictureIn uses for black.
    return QStringLiteral("color=c=0x404040:s=%1:r=%2:d=%3,format=yuv444p,eq=brightness='0.1*sin(6*t)':eval=frame[bg];"
                          "color=c=yellow:s=%4x%4:r=%2[dot];"
                          "[bg][dot]overlay=x='W/2+W/4*sin(t*6)-%5':y='H*3/4-%5':eval=frame:shortest=1,"
                          "drawbox=x=0:y=0:w=iw/4:h=ih/4:color=red:t=fill,"
                          "drawbox=x=iw*3/4:y=0:w=iw/4:h=ih/4:color=lime:t=fill[v]")
        .arg(size)
        .arg(rate)
        .arg(seconds)
        .arg(dot)
        .arg(dot / 2);
}

// Too small for blocks: the whole picture pulses.
QString pulsing(const QString& size)
{
    // Made at 16x16 and averaged down by the area scaler, so a result of one or four pixels still
    // carries the pulse.
    return QStringLiteral("color=c=0x806040:s=16x16:r=25:d=8,format=yuv444p,eq=brightness='0.15*sin(6*t)':eval=frame,"
                          "scale=%1:flags=area[v]")
        .arg(size);
}

// The graph has to end in the label [v], which is what gets mapped. It stands in double quotes so
// that the single quotes round its expressions reach ffmpeg through the shell. Options go before
// the output name, since ffmpeg applies them to the file that follows; the parameters here come in
// the other order. All three texts are put in by one arg() call, so a percent sign inside the
// graph is not taken for a place marker.
QString ffmpeg(const QString& graph, const QString& output, const QString& options)
{
    return QStringLiteral("ffmpeg -nostdin -loglevel error -y -filter_complex \"%1\" -map '[v]' %2 %3")
        .arg(graph, options, output);
}

// None has two meanings: as a result, no single corner matched; as an expectation in the table,
// the corners are not to be checked.
enum class Corner { None, TopLeft, TopRight, BottomLeft, BottomRight };

// The picture inside the letterbox: whatever is not black.
QRect pictureIn(const QImage& shot)
{
    // Starts as a null rectangle, which takes over the first lit pixel and then grows with each
    // further one. An entirely black shot returns it still empty, which is what the sound-only
    // film is checked for. The limit of 20 lets nearly black pixels count as letterbox.
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) > 20)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Which corner of the picture holds a block of the colour test.
template <class Test>
Corner cornerOf(const QImage& shot, const QRect& picture, Test test)
{
    Corner found = Corner::None;
    // A block covers a quarter of each side, so an eighth inwards is its middle: in a 640x360
    // picture the point is 80,45 in a block of 160x90. Blocks stay a quarter of each side when the
    // picture is turned, so the same points serve every rotation.
    const int dx = picture.width() / 8, dy = picture.height() / 8;
    const std::pair<Corner, QPoint> corners[] = {
        {Corner::TopLeft, picture.topLeft() + QPoint(dx, dy)},
        {Corner::TopRight, picture.topRight() + QPoint(-dx, dy)},
        {Corner::BottomLeft, picture.bottomLeft() + QPoint(dx, -dy)},
        {Corner::BottomRight, picture.bottomRight() + QPoint(-dx, -dy)},
    };
    for (const auto& [corner, at] : corners)
        if (test(QColor(shot.pixel(at)))) {
            // Two matching corners count as none, so a picture that is red all over does not pass
            // for one with a red block.
            if (found != Corner::None)
                return Corner::None;
            found = corner;
        }
    return found;
}

// The wide margins allow for colours shifted by lossy encoding and scaling. Yellow, like the dot,
// fails both tests, because its red and green are both high.
bool isRed(const QColor& c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }
bool isGreen(const QColor& c) { return c.green() > 150 && c.red() < 100 && c.blue() < 100; }

// Comparing words instead of numbers makes a failed QCOMPARE say which corner was found and which
// was expected.
QString describe(Corner c)
{
    switch (c) {
    case Corner::TopLeft: return QStringLiteral("top left");
    case Corner::TopRight: return QStringLiteral("top right");
    case Corner::BottomLeft: return QStringLiteral("bottom left");
    case Corner::BottomRight: return QStringLiteral("bottom right");
    case Corner::None: break;
    }
    return QStringLiteral("nowhere");
}

// Writes a display matrix into the video track's header, as a phone's
// front camera does for a mirrored film (ffmpeg 5.1 has no option for it).
bool setDisplayMatrix(const QString& path, const QList<int>& abcd)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = f.readAll();
    // Each track has its own header, so the search goes on past those that are not the picture's.
    for (qsizetype at = data.indexOf("tkhd"); at >= 0; at = data.indexOf("tkhd", at + 4)) {
        // A box starts with its four-byte size, and the name just found comes after it.
        const qsizetype box = at - 4;
        const bool wide = data[at + 4] == 1;
        // Skips size and name (8), version and flags (4), the times, track number and duration
        // (20, or 32 when version 1 stores them in 64 bits), then two groups of 8. The matrix thus
        // begins 48 or 60 bytes into the box.
        const qsizetype matrix = box + 8 + 4 + (wide ? 32 : 20) + 8 + 8;
        // The track's width follows the nine four-byte matrix values, hence 36. It is zero for a
        // track without a picture, such as sound.
        if (qFromBigEndian<quint32>(data.constData() + matrix + 36) == 0)
            continue; // not the picture's track
        // The four given numbers are 16.16 fixed point, so 1 is stored as 65536; the last value is
        // 2.30, where 1 is 1 << 30. The shift in x and y stays zero.
        const qint32 values[9] = {abcd[0] << 16, abcd[1] << 16, 0, abcd[2] << 16, abcd[3] << 16, 0, 0, 0, 1 << 30};
        for (int i = 0; i < 9; ++i)
            qToBigEndian(values[i], data.data() + matrix + 4 * i);
        // Reading left the position at the end. The data goes back at its old length, so no box
        // size or offset elsewhere in the file has to change.
        f.seek(0);
        return f.write(data) == data.size();
    }
    return false;
}

// A Matroska file that claims to last far longer than any clock counts.
bool claimEndlessDuration(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = f.readAll();
    // The first place where these three bytes occur is taken, and the file is left alone if there
    // is none.
    const qsizetype at = data.indexOf(QByteArray("\x44\x89\x88", 3));
    if (at < 0)
        return false;
    // A double takes eight bytes, written straight after the three that were found. They replace
    // what was there, so the file keeps its length.
    qToBigEndian(1e300, data.data() + at + 3);
    f.seek(0);
    return f.write(data) == data.size();
}

} // namespace

class ShapesTest : public FormsFixture {
    Q_OBJECT
    QTemporaryDir dir;
    MediaPlayer* player() { return Form1->plejer; }

    bool make(const QString& script)
    {
        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        // The slowest step of any test, not a wait for the program: a 4K
        // film takes 9 s beside 15 busy loops. The guard four times over.
        if (!sh.waitForFinished(4 * guardMsecs) || sh.exitCode() != 0) {
            qWarning("%s", sh.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // Through the real scheduler: prepared before the minute, handed over
    // at it.
    std::shared_ptr<ModalSeen> playAtTheMinute(const QString& path)
    {
        Form1->film = path;
        fakeClock.set(10, 14, 30);
        confirmTime(10, 15);
        // Watching starts before the first tick, so a box raised while the film is being prepared
        // is caught too. The caller keeps the result and looks at it again after the next film.
        auto error = dismissNextMessage();
        // Two ticks of the faked clock: three seconds before the set minute, when the film is
        // prepared, and just after 10:15 begins, when it is handed over.
        for (QTime at : {QTime(10, 14, 57, 1), QTime(10, 15, 0, 1)}) {
            fakeClock.set(at.hour(), at.minute(), at.second(), at.msec());
            int ran = 0;
            // Queued, so the timer's handler runs from the event loop, as it would for a real
            // tick.
            QMetaObject::invokeMethod(Form1, [&] { ++ran; guarded([] { Form1->Timer1Timer(); }); }, Qt::QueuedConnection);
            // QTRY_VERIFY leaves its function with a plain return when it fails, which a function
            // returning a value cannot compile. The lambda returns nothing, so the macro can be
            // used here.
            [&] { QTRY_VERIFY(ran); }();
        }
        return error;
    }

    // What the view paints, and what the X server holds for it.
    // What the view itself draws, not a note shown over it.
    QImage painted()
    {
        VideoView* view = playerPart<VideoView>(player());
        QImage shot(view->size() * view->devicePixelRatio(), QImage::Format_RGB32);
        shot.setDevicePixelRatio(view->devicePixelRatio());
        view->render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return shot;
    }
    QImage onScreen()
    {
        VideoView* view = playerPart<VideoView>(player());
        const QPoint at = view->mapToGlobal(QPoint(0, 0));
        return view->screen()->grabWindow(0, at.x(), at.y(), view->width(), view->height()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    void checkPicture(const QImage& shot, Corner red, Corner green, double aspect, const char* where)
    {
        const QRect picture = pictureIn(shot);
        // With more than 8 pixels each way, the eighth that cornerOf steps inwards is at least one
        // pixel.
        QVERIFY2(picture.width() > 8 && picture.height() > 8, where);
        // An aspect of 0 skips the shape and its place in the area, for films too thin to measure.
        if (aspect > 0) {
            const double shown = double(picture.width()) / picture.height();
            // Six per cent either way covers rounding to whole pixels and blurred edges: for 16:9,
            // or 1.778, anything from about 1.67 to 1.88 passes.
            QVERIFY2(qAbs(shown / aspect - 1) < 0.06, qPrintable(QStringLiteral("%1: aspect %2, expected %3").arg(where).arg(shown).arg(aspect)));
            // Letterboxed: centred, touching two opposite edges.
            QVERIFY2(qAbs(picture.center().x() - shot.width() / 2) <= 2 && qAbs(picture.center().y() - shot.height() / 2) <= 2, where);
            // At least one direction has to be filled, give or take two pixels; otherwise the
            // picture is smaller than the area allows.
            QVERIFY2(picture.width() >= shot.width() - 2 || picture.height() >= shot.height() - 2, where);
        }
        if (red != Corner::None) {
            QCOMPARE(describe(cornerOf(shot, picture, isRed)), describe(red));
            QCOMPARE(describe(cornerOf(shot, picture, isGreen)), describe(green));
        }
    }

    // Two looks some frames apart differ.
    template <class Look>
    bool moves(Look look)
    {
        const QImage first = look();
        return QTest::qWaitFor([&] { return look() != first; }, guardMsecs);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void filmShape_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("matrix");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<bool>("picture");

        const QString h264 = QStringLiteral("-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
        const QString base = ffmpeg(marked(QStringLiteral("640x360"), 25, 12), QStringLiteral("base.mp4"), h264);
        const auto TL = int(Corner::TopLeft), TR = int(Corner::TopRight), BL = int(Corner::BottomLeft),
                   BR = int(Corner::BottomRight), none = int(Corner::None);
        const double wide = 640.0 / 360, tall = 360.0 / 640;
        // Turned as ffmpeg turns them: its "rotate" tag of 90 shows the
        // stored picture a quarter turn to the left.
        QTest::newRow("rotation 0") << "rot0.mp4" << base + " && cp base.mp4 rot0.mp4" << "" << TL << TR << wide << true << true;
        for (auto [angle, red, green] : {std::tuple{90, BL, TL}, {180, BR, BL}, {270, TR, BR}})
            QTest::newRow(qPrintable(QStringLiteral("rotation %1").arg(angle)))
                << QStringLiteral("rot%1.mp4").arg(angle)
                << base + QStringLiteral(" && ffmpeg -nostdin -loglevel error -y -i base.mp4 -c copy -metadata:s:v rotate=%1 rot%1.mp4").arg(angle)
                << "" << red << green << (angle == 180 ? wide : tall) << true << true;
        // Mirrored as a front camera records: played as the player reads
        // them, turned but not mirrored, so only their shape is checked.
        QTest::newRow("mirrored") << "mirror.mp4" << base + " && cp base.mp4 mirror.mp4" << "-1 0 0 1" << none << none << wide << true << true;
        QTest::newRow("mirrored upside down") << "vmirror.mp4" << base + " && cp base.mp4 vmirror.mp4" << "1 0 0 -1" << none << none << wide << true << true;
        QTest::newRow("mirrored and turned") << "transposed.mp4" << base + " && cp base.mp4 transposed.mp4" << "0 1 1 0" << none << none << tall << true << true;
        QTest::newRow("odd size 321x241") << "odd.mkv" << ffmpeg(marked(QStringLiteral("321x241")), QStringLiteral("odd.mkv"), QStringLiteral("-c:v libx264 -preset ultrafast -pix_fmt yuv444p"))
                                          << "" << TL << TR << 321.0 / 241 << true << true;
        QTest::newRow("odd size 4:2:0") << "odd420.mkv" << ffmpeg(marked(QStringLiteral("321x241")), QStringLiteral("odd420.mkv"), QStringLiteral("-c:v ffv1 -pix_fmt yuv420p"))
                                        << "" << TL << TR << 321.0 / 241 << true << true;
        // Lossless: blocks of four pixels keep their colours in every frame.
        QTest::newRow("17x9") << "s17x9.mkv" << ffmpeg(marked(QStringLiteral("17x9")), QStringLiteral("s17x9.mkv"), QStringLiteral("-c:v libx264 -qp 0 -pix_fmt yuv444p"))
                              << "" << TL << TR << 17.0 / 9 << true << true;
        QTest::newRow("16x16") << "s16.mp4" << ffmpeg(marked(QStringLiteral("16x16")), QStringLiteral("s16.mp4"), h264) << "" << TL << TR << 1.0 << true << true;
        QTest::newRow("2x2") << "s2.mp4" << ffmpeg(pulsing(QStringLiteral("2x2")), QStringLiteral("s2.mp4"), h264) << "" << none << none << 1.0 << true << true;
        QTest::newRow("1x1") << "s1.mp4" << ffmpeg(pulsing(QStringLiteral("1x1")), QStringLiteral("s1.mp4"), QStringLiteral("-c:v libx264 -pix_fmt yuv444p"))
                             << "" << none << none << 1.0 << true << true;
        // Long enough to be still playing when a loaded sanitizer build looks.
        QTest::newRow("4096x2160") << "big.mp4" << ffmpeg(marked(QStringLiteral("4096x2160"), 25, 10), QStringLiteral("big.mp4"), h264)
                                   << "" << TL << TR << 4096.0 / 2160 << true << true;
        // Thinner than a pixel in the player area: only alive and drawing.
        QTest::newRow("8192x32 strip") << "strip.mp4" << ffmpeg(marked(QStringLiteral("8192x32")), QStringLiteral("strip.mp4"), h264)
                                       << "" << none << none << 0.0 << false << true;
        QTest::newRow("size changes mid-stream")
            << "change.ts"
            << ffmpeg(marked(QStringLiteral("320x240"), 25, 1), QStringLiteral("p1.ts"), h264 + " -f mpegts") + " && " +
                   ffmpeg(marked(QStringLiteral("480x200"), 25, 5), QStringLiteral("p2.ts"), h264 + " -f mpegts") + " && cat p1.ts p2.ts > change.ts"
            << "" << TL << TR << 480.0 / 200 << true << true;
        QTest::newRow("10-bit HEVC") << "ten.mp4" << ffmpeg(marked(QStringLiteral("320x240")), QStringLiteral("ten.mp4"), QStringLiteral("-c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p10le"))
                                     << "" << TL << TR << 320.0 / 240 << true << true;
        QTest::newRow("10-bit H.264") << "ten264.mkv" << ffmpeg(marked(QStringLiteral("320x240")), QStringLiteral("ten264.mkv"), QStringLiteral("-c:v libx264 -preset ultrafast -pix_fmt yuv420p10le"))
                                      << "" << TL << TR << 320.0 / 240 << true << true;
        QTest::newRow("anamorphic 720x576 SAR 4:3") << "ana.mp4" << ffmpeg(marked(QStringLiteral("720x576")) .replace("[v]", ",setsar=4/3[v]"), QStringLiteral("ana.mp4"), h264)
                                                    << "" << TL << TR << 960.0 / 576 << true << true;
        QTest::newRow("interlaced MPEG-2") << "inter.mpg" << ffmpeg(marked(QStringLiteral("720x576"), 50).replace("[v]", ",tinterlace=mode=interleave_top[v]"), QStringLiteral("inter.mpg"), QStringLiteral("-c:v mpeg2video -flags +ilme+ildct -top 1 -pix_fmt yuv420p"))
                                           << "" << TL << TR << 720.0 / 576 << true << true;
        QTest::newRow("MJPEG") << "mj.avi" << ffmpeg(marked(QStringLiteral("320x240")), QStringLiteral("mj.avi"), QStringLiteral("-c:v mjpeg -pix_fmt yuvj420p"))
                               << "" << TL << TR << 320.0 / 240 << true << true;
        QTest::newRow("animated GIF") << "anim.gif" << ffmpeg(marked(QStringLiteral("160x120"), 10).replace("[v]", ",split[a][b];[a]palettegen[p];[b][p]paletteuse[v]"), QStringLiteral("anim.gif"), QString())
                                      << "" << TL << TR << 160.0 / 120 << true << true;
        QTest::newRow("audio only") << "tone.mka" << "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=d=3 -c:a libvorbis tone.mka"
                                    << "" << none << none << 0.0 << false << false;
        QTest::newRow("several audio tracks")
            << "multi.mkv"
            << "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=d=2 -f lavfi -i sine=f=880:d=2 -filter_complex \"" + marked(QStringLiteral("320x240")) +
                   "\" -map '[v]' -map 0 -map 1 " + h264 + " -c:a libvorbis multi.mkv"
            << "" << TL << TR << 320.0 / 240 << true << true;
        QTest::newRow("default subtitle track")
            << "subs.mkv"
            << "printf '1\\n00:00:00,000 --> 00:00:05,000\\nPODNASLOV\\n' > s.srt && ffmpeg -nostdin -loglevel error -y -i s.srt -filter_complex \"" +
                   marked(QStringLiteral("320x240")) + "\" -map '[v]' -map 0 " + h264 + " -c:s srt -disposition:s:0 default subs.mkv"
            << "" << TL << TR << 320.0 / 240 << true << true;
        QTest::newRow("endless duration claimed") << "endless.mkv" << ffmpeg(marked(QStringLiteral("320x240")), QStringLiteral("endless.mkv"), h264)
                                                  << "endless" << TL << TR << 320.0 / 240 << true << true;
    }
    void filmShape()
    {
        QFETCH(QString, file);
        QFETCH(QString, script);
        QFETCH(QString, matrix);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(double, aspect);
        QFETCH(bool, moving);
        QFETCH(bool, picture);
        const QString path = dir.filePath(file);
        QVERIFY(make(script));
        if (matrix == QLatin1String("endless")) {
            QVERIFY(claimEndlessDuration(path));
        } else if (!matrix.isEmpty()) {
            QList<int> abcd;
            for (const QString& v : matrix.split(QLatin1Char(' ')))
                abcd << v.toInt();
            QVERIFY(setDisplayMatrix(path, abcd));
        }
        if (red != int(Corner::None)) {
            // ffmpeg's own autorotation agrees with the table.
            QVERIFY(make(QStringLiteral("ffmpeg -nostdin -loglevel error -y -i '%1' -frames:v 1 -update 1 ref.png").arg(path)));
            const QImage reference(dir.filePath(QStringLiteral("ref.png")));
            const QRect all = reference.rect();
            QCOMPARE(describe(cornerOf(reference, all, isRed)), describe(Corner(red)));
            QCOMPARE(describe(cornerOf(reference, all, isGreen)), describe(Corner(green)));
        }

        const auto error = playAtTheMinute(path);
        QCOMPARE(player()->URL(), path);
        if (picture) {
            QTRY_VERIFY(player()->framesDrawn() > 5);
        } else {
            QTRY_VERIFY(player()->position() > 0.3);
            QVERIFY(pictureIn(painted()).isEmpty());
        }
        QVERIFY2(!error->seen, qPrintable(error->text));
        QVERIFY(player()->isPlaying());

        if (picture) {
            // Every pixel opaque where the surface has alpha, whatever the
            // renderer left in the fourth byte; an opaque window (as here)
            // has no alpha to mind.
            VideoView* view = playerPart<VideoView>(player());
            QCOMPARE(view->surfaceHasAlpha(), view->window()->windowHandle()->format().hasAlpha());
            const QImage frame = view->surfaceHasAlpha() ? heldFrame(view) : QImage();
            for (int y = 0; y < frame.height(); ++y) {
                const auto* row = reinterpret_cast<const quint32*>(frame.constScanLine(y));
                for (int x = 0; x < frame.width(); ++x)
                    QVERIFY2(row[x] >> 24 == 0xff, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        }
        if (moving) {
            QVERIFY(moves([this] { return painted(); }));
            QVERIFY(moves([this] { return onScreen(); }));
        }
        if (aspect > 0 || red != int(Corner::None)) {
            if (file == QLatin1String("change.ts"))
                QTRY_VERIFY(player()->position() > 1.3);
            checkPicture(painted(), Corner(red), Corner(green), aspect, "painted in the area");
            if (QTest::currentTestFailed())
                return;
            checkPicture(onScreen(), Corner(red), Corner(green), aspect, "on screen in the area");
            if (QTest::currentTestFailed())
                return;
            if (matrix.size() > 1 || file.startsWith(QLatin1String("rot"))) {
                QVERIFY(player()->isPlaying());
                player()->setFullScreenMode(true);
                QTRY_VERIFY(player()->isFullScreen() && playerPart<VideoView>(player())->width() > 600);
                const int frames = player()->framesDrawn();
                QTRY_VERIFY(player()->framesDrawn() > frames + 2);
                checkPicture(painted(), Corner(red), Corner(green), aspect, "painted in fullscreen");
                if (QTest::currentTestFailed())
                    return;
                checkPicture(onScreen(), Corner(red), Corner(green), aspect, "on screen in fullscreen");
                if (QTest::currentTestFailed())
                    return;
                player()->setFullScreenMode(false);
            }
        }
        if (matrix == QLatin1String("endless"))
            QTRY_VERIFY(barPart<QLabel>(playerPart<ControlBar>(player()), "time")->text().endsWith(QLatin1String("/ 596523:14:07")));

        // Alive and usable: the next film plays.
        QVERIFY(!error->seen);
        const int before = player()->framesDrawn();
        player()->setURL(clip);
        QTRY_VERIFY(player()->framesDrawn() > before + 5);
        QVERIFY(!error->seen);
    }
};

PUSTIFILM_TEST_MAIN(ShapesTest)
#include "tst_shapes.moc"
