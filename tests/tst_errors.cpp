// What the user gets when something fails: the error box and its text,
// reached through every real path, the program going on, and the start-up
// failure text.

#include "support.h"

#include "support/Error.h"
#include "player/ControlBar.h"
#include "player/MediaPlayer.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <stdexcept>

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

    // A failing handler, reached the way users reach it, shows the box;
    // only that event ends, and the program goes on.
    void failureThroughEachRealPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("button click") << "click";
        QTest::newRow("timer tick") << "tick";
        QTest::newRow("close event") << "close";
        QTest::newRow("player event") << "player";
        QTest::newRow("key") << "key";
        QTest::newRow("standard library exception") << "foreign";
    }
    void failureThroughEachRealPath()
    {
        QFETCH(QString, path);
        MediaPlayer* player = Form1->plejer;
        const QString film = QStringLiteral(TEST_MEDIA_DIR "/clip.avi");
        std::shared_ptr<ModalSeen> seen;
        if (path == QLatin1String("click")) {
            // Through QtWidgets' mouse handling: the dialog is cancelled,
            // then setting the volume fails.
            failNextCall(PlayerCall::Volume);
            answerFileDialog({});
            seen = dismissNextMessage();
            click(Form1->Button1);
        } else if (path == QLatin1String("tick")) {
            // The real timer, at the confirmed minute.
            Form1->film = film;
            fakeClock.set(14, 37, 10);
            confirmTime(14, 37);
            failNextCall(PlayerCall::Load);
            seen = dismissNextMessage();
            QTRY_VERIFY(!Form1->isArmed());
        } else if (path == QLatin1String("close")) {
            failNextCall(PlayerCall::Stop);
            seen = dismissNextMessage();
            QVERIFY(!Form1->close());
            QVERIFY(Form1->isVisible());
        } else if (path == QLatin1String("player")) {
            // The player finds out only once it reads the file.
            const QString bad = dir.filePath(QStringLiteral("sum.avi"));
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QRandomGenerator rng(7);
            for (int i = 0; i < 64 * 1024; ++i)
                f.putChar(char(rng.bounded(256)));
            f.close();
            seen = dismissNextMessage();
            QTimer::singleShot(0, Form1, [=] { guarded([=] { player->setURL(bad); }); });
        } else if (path == QLatin1String("foreign")) {
            seen = dismissNextMessage();
            QTimer::singleShot(0, Form1, [] { guarded([] { throw std::out_of_range("vector::at"); }); });
        } else if (path == QLatin1String("key")) {
            // Space on a stopped player starts its film again; that fails.
            player->setURL(film);
            QTRY_VERIFY(player->isPlaying());
            click(barPart<QToolButton>(playerPart<ControlBar>(player), "stop"));
            QTRY_VERIFY(!player->isPlaying());
            failNextCall(PlayerCall::Load);
            seen = dismissNextMessage();
            player->setFocus();
            QTest::keyClick(player, Qt::Key_Space);
        }
        QTRY_VERIFY(seen->seen);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->title, application()->title());
        QVERIFY2(seen->text.endsWith(QLatin1Char('.')), qPrintable(seen->text));
        if (path == QLatin1String("foreign"))
            QCOMPARE(seen->text, QStringLiteral("vector::at."));
        else if (path == QLatin1String("player"))
            QVERIFY2(seen->text.startsWith(QStringLiteral("Film \"%1\" ne može da se pusti: ").arg(dir.filePath(QStringLiteral("sum.avi")))),
                     qPrintable(seen->text));
        else
            QVERIFY2(seen->text.startsWith(QLatin1String("Plejer je odbio naredbu: ")), qPrintable(seen->text));

        // The program goes on: the main window takes clicks, and a film plays.
        QVERIFY(Form1->isEnabled());
        bool opened = false;
        onNextModal<QFileDialog>([&](QFileDialog* d) { opened = true; d->reject(); });
        click(Form1->Button1);
        QVERIFY(opened);
        player->setURL(film);
        QTRY_VERIFY(player->isPlaying() && player->framesDrawn() > 0);
    }

    // A failure while the scheduler is armed leaves the main window
    // enabled, not locked for the rest of the run.
    void failureWhileArmingLeavesTheMainWindowEnabled()
    {
        MediaPlayer* player = Form1->plejer;
        Form1->film = QStringLiteral(TEST_MEDIA_DIR "/clip.avi");
        fakeClock.set(14, 36, 50);
        confirmTime(14, 37);
        // Three seconds before, the film is opened out of sight.
        fakeClock.set(14, 36, 57, 1);
        deliverTick();
        QTRY_VERIFY(!player->preparedURL().isEmpty());
        // Confirming again drops it, and that fails.
        failNextCall(PlayerCall::Stop);
        auto error = dismissNextError();
        confirmTime(14, 40);
        QTRY_VERIFY(error->seen);
        QCOMPARE(error->icon, QMessageBox::Critical);
        QVERIFY(Form1->isEnabled());
        QVERIFY(Form1->isArmed());
        QCOMPARE(Form2->minut, 40);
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
