// Choosing the film: the dialog, what is stored, the volume, no playback.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>

class FilmTest : public FormsFixture {
    Q_OBJECT
    QTemporaryDir dir;

    QString makeFile(const QString& name)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return f.fileName();
    }

private slots:
    void accepting_cancelling_and_keeping_the_choice()
    {
        const QString first = makeFile("prvi.avi");
        const QString second = makeFile("drugi.avi");

        auto seen = answerFileDialog({});
        click(Form1->Button1);
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QStringLiteral("Ucitavanje filma"));
        QVERIFY(Form1->film.isEmpty());

        chooseFilm(first);
        QCOMPARE(Form1->film, first);

        // The dialog offers the previous choice; a cancel keeps it.
        QString offered;
        onNextModal<QFileDialog>([&](QFileDialog* d) {
            offered = d->selectedFiles().value(0);
            d->reject();
        });
        click(Form1->Button1);
        QCOMPARE(offered, first);
        QCOMPARE(Form1->film, first);

        chooseFilm(second);
        QCOMPARE(Form1->film, second);
    }

    void filterOfTheLastAcceptedChoiceIsOffered()
    {
        const QStringList filters{"Avi fajlovi (*.avi)", "Mpeg fajlovi (*.mpeg)", "Svi fajlovi (*.*)"};
        QCOMPARE(Form1->openDialog()->nameFilters().size(), 3);
        QString offered;
        const auto remember = [&](QFileDialog* d) {
            offered = d->selectedNameFilter();
            d->reject();
        };
        onNextModal<QFileDialog>(remember);
        click(Form1->Button1);
        QCOMPARE(offered, filters[0]);

        // Changed in a cancelled dialog: not kept.
        onNextModal<QFileDialog>([&](QFileDialog* d) {
            d->selectNameFilter(d->nameFilters()[2]);
            d->reject();
        });
        click(Form1->Button1);
        onNextModal<QFileDialog>(remember);
        click(Form1->Button1);
        QCOMPARE(offered, filters[0]);

        // Changed in an accepted one: kept.
        answerFileDialog(makeFile("treci.mpeg"), Form1->openDialog()->nameFilters()[1]);
        click(Form1->Button1);
        onNextModal<QFileDialog>(remember);
        click(Form1->Button1);
        QCOMPARE(offered, filters[1]);
    }

    void nameFilters_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("the layout's") << "Avi fajlovi (*.avi)|*.avi|Mpeg fajlovi (*.mpeg)|*.mpeg|Svi fajlovi (*.*)|*.*"
                                      << QStringList{"Avi fajlovi (*.avi) (*.avi)", "Mpeg fajlovi (*.mpeg) (*.mpeg)",
                                                     "Svi fajlovi (*.*) (*)"};
        QTest::newRow("several patterns") << "Filmovi|*.avi;*.mkv" << QStringList{"Filmovi (*.avi *.mkv)"};
        QTest::newRow("odd part ignored") << "A|*.a|B" << QStringList{"A (*.a)"};
    }
    void nameFilters()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, filters);
        QCOMPARE(TForm1::nameFiltersFor(list), filters);
    }

    void filtersShowTheRightFiles_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("avi, any case") << 0 << QStringList{"FILM.AVI", "film.avi"};
        QTest::newRow("mpeg") << 1 << QStringList{"klip.MPEG"};
        QTest::newRow("all, names without a dot too") << 2
                                                     << QStringList{"FILM.AVI", "bez_tacke", "film.avi", "klip.MPEG", "tekst.txt"};
    }
    void filtersShowTheRightFiles()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, shown);
        QTemporaryDir files;
        for (const char* name : {"film.avi", "FILM.AVI", "klip.MPEG", "bez_tacke", "tekst.txt"}) {
            QFile f(files.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QStringList listed;
        onNextModal<QFileDialog>([&](QFileDialog* d) {
            d->setDirectory(files.path());
            d->selectNameFilter(d->nameFilters()[filter]);
            auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()), shown.size(), 5000);
            for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
                listed << view->model()->index(i, 0, view->rootIndex()).data().toString();
            d->reject();
        });
        click(Form1->Button1);
        listed.sort();
        QCOMPARE(listed, shown);
    }

    void longAndUnicodePathsAreKeptWhole()
    {
        QString path = dir.path();
        while (path.size() < 4000)
            path += QStringLiteral("/fascikla_čćđšž_фильм");
        path += QStringLiteral("/film 🎬.avi");
        chooseFilm(path);
        QCOMPARE(Form1->film, path);
    }

    void everyClickSetsVolumeTo100AndNothingPlays()
    {
        Form1->plejer->settings().setVolume(30);
        QCOMPARE(Form1->plejer->settings().volume(), 30);
        answerFileDialog({});
        click(Form1->Button1);
        QCOMPARE(Form1->plejer->settings().volume(), 100);
        QCOMPARE(Form1->plejer->controlBar()->volumeSlider()->value(), 100);

        Form1->plejer->settings().setVolume(10);
        chooseFilm(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QCOMPARE(Form1->plejer->settings().volume(), 100);
        QTest::qWait(300);
        QVERIFY(!Form1->plejer->isPlaying());
        QCOMPARE(Form1->plejer->framesDrawn(), 0);
    }

    void volumeFailureIsReportedAfterTheFilmIsStored()
    {
        const QString film = makeFile("cetvrti.avi");
        failNextCall(PlayerCall::Volume);
        auto error = dismissNextMessage();
        chooseFilm(film);
        QTRY_VERIFY(error->seen);
        QCOMPARE(error->icon, QMessageBox::Critical);
        QCOMPARE(Form1->film, film);
    }

    void timeButtonDisablesTheMainWindowAndShowsTheClock()
    {
        fakeClock.set(14, 37, 42);
        Form2->satSpin->setValue(3);
        click(Form1->Button2);
        QVERIFY(!Form1->isEnabled());
        QVERIFY(!Form1->plejer->isEnabled());
        QVERIFY(!Form1->Button1->isEnabled());
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->satSpin->text(), QStringLiteral("14"));
        QCOMPARE(Form2->minutSpin->text(), QStringLiteral("37"));

        // Clicks on the disabled window do nothing.
        bool opened = false;
        onNextModal<QFileDialog>([&](QFileDialog* d) { opened = true; d->reject(); }, 300);
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QTest::qWait(400);
        QVERIFY(!opened);

        dismissNextMessage();
        click(Form2->Button1);
        QVERIFY(Form1->isEnabled());
    }
};

PUSTIFILM_TEST_MAIN(FilmTest)
#include "tst_film.moc"
