// What the user gets when something fails: the error box and its text,
// the program going on, and the start-up failure text.

#include "support.h"

#include "app/Error.h"
#include "player/MediaPlayer.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>
#include <unistd.h>

namespace {
// An object whose event handler raises, as a faulty handler would.
class Raiser : public QObject {
public:
    std::function<void()> raise;
    int handled = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++handled;
        raise();
        return true;
    }
};
}

class ErrorsTest : public FormsFixture {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void closingPeriod_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Nema fajla" << "Nema fajla.";
        QTest::newRow("has period") << "Nema fajla." << "Nema fajla.";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("exclamation sorts before") << "Pazi!" << "Pazi!";
        QTest::newRow("closing parenthesis sorts before") << "greška (3)" << "greška (3)";
        QTest::newRow("digit sorts after") << "kod 42" << "kod 42.";
        QTest::newRow("question mark sorts after") << "Zašto?" << "Zašto?.";
        QTest::newRow("non-ASCII letter") << "ne može da se učita ž" << "ne može da se učita ž.";
    }
    void closingPeriod()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(withClosingPeriod(message), shown);
    }

    void handlerExceptionIsReportedAndTheProgramGoesOn_data()
    {
        QTest::addColumn<bool>("ownError");
        QTest::addColumn<QString>("text");
        QTest::newRow("program's own") << true << "Nešto nije u redu.";
        QTest::newRow("standard library") << false << "vector::at.";
    }
    void handlerExceptionIsReportedAndTheProgramGoesOn()
    {
        QFETCH(bool, ownError);
        QFETCH(QString, text);
        Raiser raiser;
        raiser.raise = [ownError] {
            if (ownError)
                throw Error(QStringLiteral("Nešto nije u redu"));
            throw std::out_of_range("vector::at");
        };
        auto seen = dismissNextMessage();
        QCoreApplication::postEvent(&raiser, new QEvent(QEvent::User));
        QTRY_VERIFY(seen->seen);
        QCOMPARE(seen->text, text);
        QCOMPARE(seen->title, application()->title());
        QCOMPARE(seen->icon, QMessageBox::Critical);
        // The next event is handled as usual.
        raiser.raise = [] {};
        QCoreApplication::postEvent(&raiser, new QEvent(QEvent::User));
        QTRY_COMPARE(raiser.handled, 2);
        bool opened = false;
        onNextModal<QFileDialog>([&](QFileDialog* d) { opened = true; d->reject(); });
        click(Form1->Button1);
        QVERIFY(opened);
    }

    void unplayableFilmNamesTheFileAndTheReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        QRandomGenerator rng(7);
        for (char& c : noise)
            c = char(rng.bounded(256));
        QTest::newRow("missing") << "nema.avi" << QByteArray() << "fajl ne postoji";
        QTest::newRow("folder") << "fascikla.avi" << QByteArray() << "to je fascikla, a ne fajl";
        QTest::newRow("empty") << "prazan.avi" << QByteArray("") << "fajl je prazan";
        QTest::newRow("random bytes") << "sum.avi" << noise << "format fajla nije prepoznat";
        QTest::newRow("text") << "tekst.mpeg" << QByteArray("ovo nije film\n") << "format fajla nije prepoznat";
    }
    void unplayableFilmNamesTheFileAndTheReason()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = dir.filePath(name);
        if (name == QLatin1String("fascikla.avi"))
            QVERIFY(QDir().mkpath(path));
        else if (!content.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        auto seen = dismissNextMessage();
        // Handed over from an event, as the scheduler does.
        QTimer::singleShot(0, Form1, [path] { Form1->plejer->setURL(path); });
        QTRY_VERIFY_WITH_TIMEOUT(seen->seen, 10000);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->text, QStringLiteral("Film \"%1\" ne može da se pusti: %2.").arg(path, reason));
        QVERIFY(!Form1->plejer->isPlaying());
        // A good film still plays afterwards.
        Form1->plejer->setURL(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QTRY_VERIFY_WITH_TIMEOUT(Form1->plejer->framesDrawn() > 0, 10000);
    }

    void unreadableFilm()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        const QString path = dir.filePath(QStringLiteral("zakljucan.avi"));
        QFile::copy(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"), path);
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        auto seen = dismissNextMessage();
        QTimer::singleShot(0, Form1, [path] { Form1->plejer->setURL(path); });
        QTRY_VERIFY(seen->seen);
        QCOMPARE(seen->text, QStringLiteral("Film \"%1\" ne može da se pusti: nema dozvole za čitanje.").arg(path));
    }

    void startupFailureText_data()
    {
        QTest::addColumn<bool>("ownError");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("program's own, with its address")
            << true << "^Exception Error in module tst_errors at [0-9A-F]{8}\\.\\nPlejer ne može da se pokrene\\.$";
        QTest::newRow("foreign, message with period")
            << false << "^Exception std::runtime_error in module tst_errors at 00000000\\.\\nNema tajmera\\.$";
    }
    void startupFailureText()
    {
        QFETCH(bool, ownError);
        QFETCH(QString, pattern);
        std::exception_ptr failure;
        try {
            if (ownError)
                throw Error(QStringLiteral("Plejer ne može da se pokrene"));
            throw std::runtime_error("Nema tajmera.");
        } catch (...) {
            failure = std::current_exception();
        }
        const QString text = ::startupFailureText(failure);
        QVERIFY2(QRegularExpression(pattern).match(text).hasMatch(), qPrintable(text));
        if (ownError)
            QVERIFY(!text.contains(QLatin1String(" at 00000000.")));
    }
};

PUSTIFILM_TEST_MAIN(ErrorsTest)
#include "tst_errors.moc"
