// The floor for any Qt Widgets program: one empty window of the main
// window's size, shown. With --countdown, the floor for a waiting one: a
// plain QLabel in it gets a new text every second, as "za 1 h 2 min 3 s".

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(545, 335);
    QLabel* label = nullptr;
    QTimer timer;
    if (app.arguments().contains(QStringLiteral("--countdown"))) {
        label = new QLabel(&window);
        label->setAlignment(Qt::AlignCenter);
        (new QVBoxLayout(&window))->addWidget(label);
        // Just after each whole second, as a clock's tick.
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &window, [&] {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const qint64 left = 12 * 3600 - now / 1000 % (12 * 3600);
            label->setText(QStringLiteral("za %1 h %2 min %3 s").arg(left / 3600).arg(left / 60 % 60).arg(left % 60));
            timer.start(int(1000 - now % 1000 + 5));
        });
        timer.start(0);
    }
    window.show();
    return app.exec();
}
