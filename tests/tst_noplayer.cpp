// Start-up on a machine without the player's library (the no-player
// library makes opening it fail): no window, and the error says why.

#include "support.h"

#include "player/MpvLoader.h"

#include <QRegularExpression>

class NoPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void startupFailsWithTheLoadersReason()
    {
        // As the program starts: the library opens on its own thread.
        MpvLoader::startLoading();
        std::exception_ptr failure;
        try {
            application()->createForms();
        } catch (...) {
            failure = std::current_exception();
        }
        QVERIFY(failure);
        QVERIFY(!Form1 && !Form2);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        const QString text = startupFailureText(failure);
        const QRegularExpression expected(
            QStringLiteral("^Exception Error in module tst_noplayer at [0-9A-F]{8}\\.\\n"
                           "Plejer ne može da se pokrene: biblioteka plejera nije dostupna "
                           "\\(\\S*libmpv\\.so\\.2: cannot open shared object file: No such file or directory\\)\\.$"));
        QVERIFY2(expected.match(text).hasMatch(), qPrintable(text));
    }
};

PUSTIFILM_TEST_MAIN(NoPlayerTest)
#include "tst_noplayer.moc"
