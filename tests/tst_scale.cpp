// On screen the buttons and the player stand where the layout puts them,
// at whatever scale the desktop uses (run at 1x and with QT_SCALE_FACTOR=2).

#include "layout.h"
#include "support.h"

#include "player/MediaPlayer.h"

#include <QScreen>

class ScaleTest : public FormsFixture {
    Q_OBJECT
private slots:
    void controlsStandWhereTheLayoutPutsThem_data() { mainWindowLayoutRows(); }
    void controlsStandWhereTheLayoutPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QRect, layout);
        auto* w = Form1->findChild<QWidget*>(name);
        QVERIFY(w);
        const qreal scale = Form1->devicePixelRatioF();
        qInfo("scale %.1f", scale);
        // What the control draws of itself, and what the screen shows where
        // the layout puts it, in device pixels, once the screen has it.
        QImage screen;
        QRect onScreen;
        double share = 1;
        const auto differing = [&] {
            const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QPoint origin = Form1->mapToGlobal(QPoint(0, 0)) - Form1->screen()->geometry().topLeft();
            screen = Form1->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            onScreen = QRect((QPointF(origin + layout.topLeft()) * scale).toPoint(), (QSizeF(layout.size()) * scale).toSize());
            if (own.size() != onScreen.size() || !screen.rect().contains(onScreen))
                return 1.0;
            int differ = 0;
            for (int y = 0; y < own.height(); ++y)
                for (int x = 0; x < own.width(); ++x)
                    differ += own.pixel(x, y) != screen.pixel(onScreen.topLeft() + QPoint(x, y));
            return double(differ) / (own.width() * own.height());
        };
        [[maybe_unused]] const bool settled = QTest::qWaitFor([&] { return (share = differing()) < 0.02; }, guardMsecs);
        QVERIFY2(share < 0.02, qPrintable(QStringLiteral("%1 of the pixels differ").arg(share)));
        // And one device pixel outside, the window's own background.
        const QRgb background = Form1->palette().color(QPalette::Window).rgb();
        QCOMPARE(QColor(screen.pixel(onScreen.left() - 2, onScreen.center().y())).name(), QColor(background).name());
    }
};

PUSTIFILM_TEST_MAIN(ScaleTest)
#include "tst_scale.moc"
