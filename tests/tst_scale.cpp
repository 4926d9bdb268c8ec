// On screen the buttons and the player stand where the layout puts them,
// at whatever scale the desktop uses (run at 1x and with QT_SCALE_FACTOR=2).

#include "support.h"

#include "player/MediaPlayer.h"

#include <QScreen>

class ScaleTest : public FormsFixture {
    Q_OBJECT
private slots:
    void controlsStandWhereTheLayoutPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("layout");
        QTest::newRow("player") << "plejer" << QRect(35, 30, 245, 240);
        QTest::newRow("film button") << "Button1" << QRect(300, 30, 215, 22);
        QTest::newRow("time button") << "Button2" << QRect(300, 70, 215, 22);
    }
    void controlsStandWhereTheLayoutPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QRect, layout);
        auto* w = Form1->findChild<QWidget*>(name);
        QVERIFY(w);
        QTest::qWait(200);
        const qreal scale = Form1->devicePixelRatioF();
        qInfo("scale %.1f", scale);
        // What the control draws of itself, and what the screen shows where
        // the layout puts it, in device pixels.
        const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint origin = Form1->mapToGlobal(QPoint(0, 0)) - Form1->screen()->geometry().topLeft();
        const QImage screen = Form1->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QRect onScreen((QPointF(origin + layout.topLeft()) * scale).toPoint(), (QSizeF(layout.size()) * scale).toSize());
        QCOMPARE(own.size(), onScreen.size());
        QVERIFY(screen.rect().contains(onScreen));
        int differ = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                differ += own.pixel(x, y) != screen.pixel(onScreen.topLeft() + QPoint(x, y));
        const double share = double(differ) / (own.width() * own.height());

        QVERIFY2(share < 0.02, qPrintable(QStringLiteral("%1 of the pixels differ").arg(share)));
        // And one device pixel outside, the window's own background.
        const QRgb background = Form1->palette().color(QPalette::Window).rgb();
        QCOMPARE(QColor(screen.pixel(onScreen.left() - 2, onScreen.center().y())).name(), QColor(background).name());
    }
};

PUSTIFILM_TEST_MAIN(ScaleTest)
#include "tst_scale.moc"
