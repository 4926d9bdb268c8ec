// A film's picture where it is scaled, read back from the X server: as
// close to ffmpeg's lanczos scaling of the same frame as mpv's own output
// gets with zimg. libswscale's fast paths, kept for a picture at its own
// size, blur and ring scaled and fall well short.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/VideoView.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <cmath>

namespace {

constexpr int filmWidth = 3840, filmHeight = 2160;

// Where the picture lies in the view: letterboxed by black, its own edge magenta.
QRect pictureIn(const QImage& shot)
{
    const auto lit = [&](int x, int y) {
        const QRgb c = shot.pixel(x, y);
        return qRed(c) + qGreen(c) + qBlue(c) > 60;
    };
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int x = 0; x < shot.width(); ++x)
        if (lit(x, shot.height() / 2))
            (left < 0 ? left : right) = x;
    for (int y = 0; y < shot.height(); ++y)
        if (lit(shot.width() / 2, y))
            (top < 0 ? top : bottom) = y;
    return left < 0 || top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Over the red, green and blue of every pixel.
double psnr(const QImage& shown, const QByteArray& rgb)
{
    double sum = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* want = reinterpret_cast<const uchar*>(rgb.constData()) + qsizetype(y) * shown.width() * 3;
        for (int x = 0; x < shown.width(); ++x, want += 3)
            for (auto [got, ref] : {std::pair{qRed(row[x]), want[0]}, {qGreen(row[x]), want[1]}, {qBlue(row[x]), want[2]}})
                sum += double(got - ref) * (got - ref);
    }
    const double mse = sum / (double(shown.width()) * shown.height() * 3);
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

} // namespace

class PictureTest : public FormsFixture {
    Q_OBJECT
    QTemporaryDir dir;
    MediaPlayer* player() { return Form1->plejer; }
    QString film() const { return dir.filePath(QStringLiteral("4k.mp4")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // One still frame of fine detail and sharp colour edges, as a
        // phone's 4K film has them, framed magenta to be found on screen.
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=s=%1x%2:r=25:d=0.04,drawbox=c=magenta:t=24,loop=loop=49:size=1")
                            .arg(filmWidth)
                            .arg(filmHeight),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-colorspace"),
                        QStringLiteral("bt709"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("ultrafast"), QStringLiteral("-crf"), QStringLiteral("12"), film()}));
    }

    void scaledPictureIsLikeLanczos_data()
    {
        QTest::addColumn<bool>("fullScreen");
        // zimg, as chosen: 37-40 dB here; libswscale's fast paths: 24-28.
        QTest::addColumn<double>("leastPsnr");
        QTest::newRow("4K in the player area") << false << 34.0;
        QTest::newRow("4K fullscreen, 1280x720 of it") << true << 34.0;
    }
    void scaledPictureIsLikeLanczos()
    {
        QFETCH(bool, fullScreen);
        QFETCH(double, leastPsnr);
        auto error = dismissNextError();
        player()->setURL(film());
        if (fullScreen) {
            player()->setFullScreenMode(true, true);
            QTRY_VERIFY_WITH_TIMEOUT(player()->isFullScreen() && playerPart<VideoView>(player())->size() == player()->size(), guardMsecs);
        }
        // Frames at the size it ends up with, the scaler chosen for it.
        const int drawn = player()->framesDrawn();
        QTRY_VERIFY_WITH_TIMEOUT(player()->framesDrawn() > drawn + 10, guardMsecs);
        QTest::keyClick(player(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!player()->isPlaying(), guardMsecs);
        QVERIFY2(!error->seen, qPrintable(error->text));
        QVERIFY(!QApplication::activeModalWidget());

        VideoView* view = playerPart<VideoView>(player());
        const QPoint at = view->mapToGlobal(QPoint(0, 0));
        const QImage shot = view->screen()->grabWindow(0, at.x(), at.y(), view->width(), view->height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        const QRect picture = pictureIn(shot);
        // Scaled, to the view's shape.
        QVERIFY2(picture.width() > 100 && picture.width() < filmWidth / 2, qPrintable(QStringLiteral("%1 wide").arg(picture.width())));
        QVERIFY(qAbs(double(picture.width()) / picture.height() - 16.0 / 9) < 0.02);

        const QString rgb = dir.filePath(QStringLiteral("lanczos.rgb"));
        QVERIFY(ffmpeg({QStringLiteral("-i"), film(), QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                        QStringLiteral("scale=%1:%2:flags=lanczos+accurate_rnd+full_chroma_int:in_color_matrix=bt709,format=rgb24")
                            .arg(picture.width())
                            .arg(picture.height()),
                        QStringLiteral("-f"), QStringLiteral("rawvideo"), rgb}));
        QFile file(rgb);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray reference = file.readAll();
        QCOMPARE(reference.size(), qsizetype(picture.width()) * picture.height() * 3);

        const double measured = psnr(shot.copy(picture), reference);
        qInfo("%dx%d: PSNR %.2f dB against ffmpeg's lanczos", picture.width(), picture.height(), measured);
        QVERIFY2(measured >= leastPsnr, qPrintable(QStringLiteral("PSNR %1 dB, below %2").arg(measured).arg(leastPsnr)));
        player()->setFullScreenMode(false);
    }
};

PUSTIFILM_TEST_MAIN(PictureTest)
#include "tst_picture.moc"
