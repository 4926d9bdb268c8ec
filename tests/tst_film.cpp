// Choosing the film: the dialog, what is stored, the volume, no playback.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/MpvCore.h"
#include "windows/ArmedPanel.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QUrl>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <unistd.h>

class FilmTest : public FormsFixture {
    Q_OBJECT
    QTemporaryDir dir;

    // Puts one byte in the file, so it exists but holds no film that could play; tests that need
    // playback use clip.avi. Opening for writing truncates, so rows can ask for the same name
    // again and get the same full path back.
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

        // An empty answer cancels the dialog. That the dialog was seen is checked first, as a
        // click that opened nothing would leave the film empty too.
        auto seen = answerFileDialog({});
        click(Form1->Button1);
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QStringLiteral("Ucitavanje filma"));
        QVERIFY(Form1->film.isEmpty());

        chooseFilm(first);
        QCOMPARE(Form1->film, first);

        // The dialog offers the previous choice; a cancel keeps it.
        QString offered;
        // value(0) gives an empty string when nothing is selected, so a dialog that offers no file
        // fails the comparison below instead of crashing here.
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

        // A film named outside the dialog (a drop, the command line): the
        // filter that lists it.
        for (const auto& [name, filter] : {std::pair{"cetvrti.avi", 0}, {"peti.mkv", 2}, {"sesti.mpeg", 1}}) {
            Form1->takeFilm(QUrl::fromLocalFile(makeFile(QString::fromLatin1(name))));
            onNextModal<QFileDialog>(remember);
            click(Form1->Button1);
            QCOMPARE(offered, filters[filter]);
        }
    }

    void nameFilters_data()
    {
        // The list is label and patterns in turn, separated by bars. "Filmovi|*.avi;*.mkv" is one
        // pair and becomes "Filmovi (*.avi *.mkv)": semicolons turn into spaces and the patterns
        // go in parentheses after the label.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("filters");
        // These labels already end in a pattern of their own, which stays as part of the label, so
        // it appears twice. The pattern *.* becomes a bare *, since in Qt *.* would match only
        // names that have a dot.
        QTest::newRow("the layout's") << "Avi fajlovi (*.avi)|*.avi|Mpeg fajlovi (*.mpeg)|*.mpeg|Svi fajlovi (*.*)|*.*"
                                      << QStringList{"Avi fajlovi (*.avi) (*.avi)", "Mpeg fajlovi (*.mpeg) (*.mpeg)",
                                                     "Svi fajlovi (*.*) (*)"};
        QTest::newRow("several patterns") << "Filmovi|*.avi;*.mkv" << QStringList{"Filmovi (*.avi *.mkv)"};
        // Three parts make one whole pair and a label without patterns; B is dropped and A still
        // gets its filter.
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
            QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), shown.size());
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
        // Each pass adds 21 characters, so some 190 folders are needed to reach 4000. In UTF-8
        // that is 31 bytes a folder, well beyond the 4096 bytes Linux allows for a path. No such
        // file can exist, yet the choice must be stored without being cut or altered.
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
        QCOMPARE(barPart<QSlider>(playerPart<ControlBar>(Form1->plejer), "volume")->value(), 100);

        Form1->plejer->settings().setVolume(10);
        QSignalSpy volumes(playerPart<MpvCore>(Form1->plejer), &MpvCore::volumeChanged);
        chooseFilm(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QCOMPARE(Form1->plejer->settings().volume(), 100);
        // The player's word on the volume the choice set comes once it has
        // taken all the choice asked of it; only a film given to it plays.
        QTRY_VERIFY(!volumes.isEmpty() && volumes.constLast().value(0).toDouble() == 100);
        QVERIFY(!Form1->plejer->isPlaying());
        QVERIFY(!Form1->plejer->isShowingFilm());
        QVERIFY(Form1->plejer->URL().isEmpty());
        QVERIFY(Form1->plejer->preparedURL().isEmpty());
        QCOMPARE(Form1->plejer->framesDrawn(), 0);
    }

    void volumeFailureIsReportedAfterTheFilmIsStored()
    {
        const QString film = makeFile("cetvrti.avi");
        // Setting the volume is made to fail while the dialog is accepted. The film must be stored
        // before the volume is touched, because the failure ends the click's handler and anything
        // after it would be lost.
        failNextCall(PlayerCall::Volume);
        auto error = dismissNextMessage();
        chooseFilm(film);
        QTRY_VERIFY(error->seen);
        QCOMPARE(error->icon, QMessageBox::Critical);
        QCOMPARE(Form1->film, film);
    }

    // Answered Copy where the source offers it, else Link, never Move; a
    // drop that is refused, with no action.
    void dropsAreCopiedNeverMoved_data()
    {
        // offered holds the source's Qt::DropActions as a number, dropped picks the URLs built in
        // the test, and answer is the action expected back, with IgnoreAction meaning that the
        // drop is refused.
        QTest::addColumn<int>("offered");
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<int>("answer");
        const int all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QTest::newRow("copy, move or link") << all << "film" << int(Qt::CopyAction);
        QTest::newRow("move or link") << int(Qt::MoveAction | Qt::LinkAction) << "film" << int(Qt::LinkAction);
        // A good film, refused because of the offer alone: with neither Copy nor Link to answer,
        // the window turns it down already on entering.
        QTest::newRow("move only") << int(Qt::MoveAction) << "film" << int(Qt::IgnoreAction);
        QTest::newRow("two films, refused") << all << "two" << int(Qt::IgnoreAction);
        QTest::newRow("a missing film, refused") << all << "missing" << int(Qt::IgnoreAction);
        QTest::newRow("another computer's, refused") << all << "remote" << int(Qt::IgnoreAction);
    }
    void dropsAreCopiedNeverMoved()
    {
        QFETCH(int, offered);
        QFETCH(QString, dropped);
        QFETCH(int, answer);
        const QString film = makeFile("prevucen.avi");
        QList<QUrl> urls{QUrl::fromLocalFile(film)};
        if (dropped == QLatin1String("two"))
            urls << QUrl::fromLocalFile(makeFile("drugi.avi"));
        else if (dropped == QLatin1String("missing"))
            urls = {QUrl::fromLocalFile(dir.filePath("nema.avi"))};
        else if (dropped == QLatin1String("remote"))
            urls = {QUrl(QStringLiteral("file://drugiracunar") + film)};
        // The events keep a pointer to this object and not a copy, so it has to outlive all three
        // of them.
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = Form1->rect().center();
        const auto actions = Qt::DropActions(offered);
        // Shift held: the source proposes Move. Over the window the drop
        // would be taken, whatever comes of it.
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        // sendEvent runs the handler before it returns, so the event's answer can be read straight
        // away.
        QApplication::sendEvent(Form1, &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(Form1, &move);
        // While the drag is over the window only the offered actions decide. The rows with two,
        // missing or remote films are accepted here as well and refused at the drop.
        const bool offersCopyOrLink = actions & (Qt::CopyAction | Qt::LinkAction);
        QCOMPARE(enter.isAccepted(), offersCopyOrLink);
        QCOMPARE(move.isAccepted(), offersCopyOrLink);
        if (offersCopyOrLink) {
            QVERIFY(enter.dropAction() != Qt::MoveAction);
            QVERIFY(move.dropAction() != Qt::MoveAction);
        }
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        // Checks the premise of the test: with Shift held Qt really proposes Move, so an answer of
        // Copy or Link must come from the window's own code.
        QCOMPARE(drop.proposedAction(), Qt::MoveAction);
        auto box = dismissNextError();
        QApplication::sendEvent(Form1, &drop);
        QCOMPARE(drop.isAccepted(), answer != Qt::IgnoreAction);
        if (drop.isAccepted())
            QCOMPARE(int(drop.dropAction()), answer);
        // The move-only row ends here, as its file is not at fault and no box is looked for. The
        // remaining rows were refused for what was dropped and must show one.
        if (dropped == QLatin1String("film") || answer != Qt::IgnoreAction)
            return;
        // Refused, and said so.
        QTRY_VERIFY(box->seen);
        QVERIFY(Form1->film.isEmpty());
    }

    // The bytes of a name the locale cannot decode, from a drop or the
    // command line's URL; "localhost" is this computer; another host is not.
    void namesAsTheSystemHasThem_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("a 0xFF byte in the name") << QByteArray("file://%1/a%FF.avi") << QString();
        QTest::newRow("a 0xFF byte, as localhost") << QByteArray("file://localhost%1/a%FF.avi") << QString();
        QTest::newRow("localhost") << QByteArray("file://localhost%1/obican.avi") << QString();
        QTest::newRow("LOCALHOST") << QByteArray("file://LOCALHOST%1/obican.avi") << QString();
        QTest::newRow("another host") << QByteArray("file://drugiracunar%1/obican.avi")
                                      << "to nije fajl na ovom računaru.";
    }
    void namesAsTheSystemHasThem()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, error);
        // The test's film under a name whose byte 0xFF is not UTF-8.
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray clip = QByteArrayLiteral(TEST_MEDIA_DIR "/clip.avi");
        ::unlink((folder + "/a\xff.avi").constData());
        QCOMPARE(::symlink(clip.constData(), (folder + "/a\xff.avi").constData()), 0);
        // By its bytes: the folder's own removal reads the name as UTF-8,
        // misses it and leaves the folder behind.
        const auto unlinked = qScopeGuard([&] { ::unlink((folder + "/a\xff.avi").constData()); });
        QFile::remove(dir.filePath("obican.avi"));
        QVERIFY(QFile::link(QString::fromUtf8(clip), dir.filePath("obican.avi")));
        const QUrl given = QUrl::fromEncoded(QByteArray(url).replace("%1", folder.toPercentEncoding("/")));
        auto box = dismissNextError();
        Form1->plejer->settings().setVolume(30);
        QSignalSpy volumes(playerPart<MpvCore>(Form1->plejer), &MpvCore::volumeChanged);
        guarded([&] { Form1->takeFilm(given); });
        if (!error.isEmpty()) {
            QTRY_VERIFY(box->seen);
            QVERIFY2(box->text.endsWith(error), qPrintable(box->text));
            QVERIFY(Form1->film.isEmpty());
            return;
        }
        // A name refused is said at once; the player's refusal of the
        // volume the film sets would come before its word on that volume.
        QTRY_VERIFY(!volumes.isEmpty() && volumes.constLast().value(0).toDouble() == 100);
        QVERIFY2(!box->seen, qPrintable(box->text));
        QVERIFY(Form1->film.startsWith(dir.path() + QLatin1Char('/')));
        // The film plays at its minute: the player found the very file.
        fakeClock.set(14, 37, 30);
        confirmTime(14, 38);
        fakeClock.set(14, 38, 0, 1);
        deliverTick();
        QTRY_VERIFY(Form1->plejer->framesDrawn() > 0);
        // A file the player could not open would have ended the load
        // before any frame.
        QVERIFY2(!box->seen, qPrintable(box->text));
    }

    // A name typed in the dialog is taken as typed; if nothing is there,
    // the area says so at once, and the minute still gets its box.
    void aTypedNameThatDoesNotExistIsSaidAtOnce()
    {
        const QString missing = dir.filePath("nema.avi");
        chooseFilm(missing);
        QCOMPARE(Form1->film, missing);
        // Stored although it is missing, and reported in the panel before a time is set. The same
        // line must still be there after confirming.
        QVERIFY(Form1->armedPanel()->lines().contains(QStringLiteral("Film ne postoji: nema.avi.")));
        fakeClock.set(14, 37, 30);
        confirmTime(14, 38);
        QVERIFY(Form1->armedPanel()->lines().contains(QStringLiteral("Film ne postoji: nema.avi.")));
        auto box = dismissNextError();
        fakeClock.set(14, 38, 0, 1);
        deliverTick();
        QTRY_VERIFY(box->seen);
        QVERIFY2(box->text.endsWith(QStringLiteral("fajl ne postoji.")), qPrintable(box->text));
        // A film that is there says nothing more.
        chooseFilm(makeFile("postoji.avi"));
        // Joined into one text so that a single search covers the lines. The new film's own name
        // contains "postoji" but not "ne postoji", so it cannot trigger the check.
        QVERIFY(!Form1->armedPanel()->lines().join(QLatin1Char('|')).contains(QStringLiteral("ne postoji")));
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

        // Clicks on the disabled window do nothing. A click runs its
        // handler before it returns, and a dialog's own loop with it: had
        // one opened, it would have been seen by now.
        bool opened = false;
        onNextModal<QFileDialog>([&](QFileDialog* d) { opened = true; d->reject(); });
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QVERIFY(!opened);
        cancelModalDrivers();

        // Not the clock's hour, so nothing is due behind the message.
        Form2->satSpin->setValue(3);
        dismissNextMessage();
        click(Form2->Button1);
        QVERIFY(Form1->isEnabled());
    }
};

PUSTIFILM_TEST_MAIN(FilmTest)
#include "tst_film.moc"
