// Qt's own texts that the program shows, and its dates and sizes, in Serbian:
// the file dialog's columns, side bar, tool tips and menus, the questions it
// asks, and the context menus of the text and time fields.

#include "support.h"

#include "windows/FileColumns.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMimeDatabase>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// What a context menu opened through the widget's own handler offers, each
// text without its shortcut; the menu is closed again, after choosing the
// entry so named, if any.
QStringList contextMenuOf(QWidget* widget, QPoint at, const QString& choose = {})
{
    QStringList texts;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || seen)
            return;
        seen = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
            if (texts.constLast() == choose)
                chosen = action;
        }
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    poll.start(5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
    if (!QTest::qWaitFor([&] { return seen; }, guardMsecs))
        qWarning("no menu opened");
    return texts;
}

QStringList contextMenuOf(QWidget* widget) { return contextMenuOf(widget, widget->rect().center()); }

// 22 December 2026, 14:37 local time, as the dialog's date column shows it.
const QDateTime modified(QDate(2026, 12, 22), QTime(14, 37));

bool setModified(const QString& path)
{
    // The local time becomes seconds since the epoch, which the dialog turns back into local time,
    // so 14:37 is shown whatever time zone the machine has.
    const timespec when{modified.toSecsSinceEpoch(), 0};
    const timespec times[2] = {when, when};
    // The name goes through encodeName because "beleška.txt" is not plain ASCII. The call works on
    // folders as well as files, and a failure comes back as false.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

class SerbianTest : public FormsFixture {
    Q_OBJECT

    QTemporaryDir folder;

    // A film, a small text and a folder, with known sizes and dates.
    void makeFolder()
    {
        QVERIFY(folder.isValid());
        const QString film = folder.filePath(QStringLiteral("film.avi"));
        QVERIFY(QFile::copy(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"), film));
        QFile filmFile(film);
        // ReadWrite keeps the copied film's bytes; WriteOnly would empty the file on opening.
        QVERIFY(filmFile.open(QIODevice::ReadWrite));
        // 1500 * 1024 is 1536000 bytes, and divided by 1048576 that is 1.4648, hence the expected
        // "1,46 MiB" whatever size the clip itself has.
        QVERIFY(filmFile.resize(1500 * 1024));
        filmFile.close();
        QFile note(folder.filePath(QStringLiteral("beleška.txt")));
        QVERIFY(note.open(QIODevice::WriteOnly));
        // Six ASCII letters, so six bytes, which the table expects as "6 bajtova".
        note.write("zdravo");
        note.close();
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Filmovi")));
        // The dates come last, since resizing or writing a file would set its modification time to
        // now.
        for (const QString name : {"film.avi", "beleška.txt", "Filmovi"})
            QVERIFY(setModified(folder.filePath(name)));
    }

    // The detail view's row for a name, once the dialog has learnt its type.
    static QStringList rowOf(QTreeView* view, const QString& name)
    {
        QStringList row;
        const bool listed = QTest::qWaitFor([&] {
            row.clear();
            const QAbstractItemModel* model = view->model();
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
                if (model->index(r, 0, view->rootIndex()).data().toString() != name)
                    continue;
                for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
                    row << model->index(r, c, view->rootIndex()).data().toString();
            }
            return row.size() == 4 && !row[2].isEmpty();
        }, guardMsecs);
        if (!listed)
            qWarning("%s is not listed", qPrintable(name));
        return row;
    }

    // Does not wait: a name not yet listed gives an invalid index. Callers rely on the test having
    // run rowOf for all three names first.
    static QModelIndex indexOf(QTreeView* view, const QString& name)
    {
        const QAbstractItemModel* model = view->model();
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
            if (model->index(r, 0, view->rootIndex()).data().toString() == name)
                return model->index(r, 0, view->rootIndex());
        return {};
    }

    // Turns a part's name from the table into the texts that part shows. A name that matches no
    // branch is taken for a file name and read as a row of the detail view. The children are found
    // by the object names Qt gives them in its own dialog, so a platform's native dialog would not
    // do.
    QStringList shownInDialog(const QString& part, QFileDialog* dialog)
    {
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (part == QLatin1String("column heads")) {
            QStringList heads;
            for (int c = 0; c < details->header()->count(); ++c)
                heads << details->model()->headerData(c, Qt::Horizontal).toString();
            return heads;
        }
        if (part == QLatin1String("side bar")) {
            auto* side = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
            return {side->model()->index(0, 0).data().toString()};
        }
        if (part == QLatin1String("tool tips")) {
            QStringList tips;
            // The order of these names is the order of the expected tool tips.
            for (const char* name : {"backButton", "forwardButton", "toParentButton", "newFolderButton", "listModeButton",
                                     "detailModeButton"})
                tips << dialog->findChild<QToolButton*>(QLatin1String(name))->toolTip();
            return tips;
        }
        if (part == QLatin1String("file menu")) {
            const QModelIndex film = indexOf(details, QStringLiteral("film.avi"));
            // visualRect answers in viewport coordinates, so the event goes to the viewport and
            // not to the view.
            return contextMenuOf(details->viewport(), details->visualRect(film).center());
        }
        if (part == QLatin1String("column menu"))
            return contextMenuOf(details->header()->viewport(), QPoint(5, 5));
        if (part == QLatin1String("scroll bar menu"))
            return contextMenuOf(details->verticalScrollBar());
        if (part == QLatin1String("name field menu"))
            return contextMenuOf(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")));
        if (part == QLatin1String("delete question")) {
            const QModelIndex note = indexOf(details, QStringLiteral("beleška.txt"));
            // The dialog deletes the selected rows, not the one under the mouse, so the note must
            // be selected as a whole row before its menu is used.
            details->selectionModel()->select(note, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            QStringList asked;
            // Set up before the menu opens, because the question blocks inside the chosen entry's
            // trigger(). Answering No keeps the note for the other rows.
            onNextModal<QMessageBox>([&](QMessageBox* box) {
                asked << box->windowTitle() << box->text();
                for (QAbstractButton* button : box->buttons())
                    asked << button->text();
                box->button(QMessageBox::No)->click();
            });
            contextMenuOf(details->viewport(), details->visualRect(note).center(), QStringLiteral("&Izbriši"));
            return asked;
        }
        return rowOf(details, part);
    }

private slots:
    void initTestCase() { makeFolder(); }

    void qtTextsAreSerbian_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("column heads") << "column heads" << QStringList{"Ime", "Veličina", "Vrsta", "Datum izmene"};
        QTest::newRow("side bar") << "side bar" << QStringList{"Računar"};
        QTest::newRow("tool tips") << "tool tips"
                                   << QStringList{"Nazad", "Napred", "Nadređena fascikla", "Napravi novu fasciklu",
                                                  "Prikaz u listi", "Detaljan prikaz"};
        QTest::newRow("film") << "film.avi" << QStringList{"film.avi", "1,46 MiB", "AVI video", "22.12.26. 14:37"};
        QTest::newRow("text") << "beleška.txt"
                              << QStringList{"beleška.txt", "6 bajtova", "običan tekstualni dokument", "22.12.26. 14:37"};
        QTest::newRow("folder") << "Filmovi" << QStringList{"Filmovi", "", "Fascikla", "22.12.26. 14:37"};
        QTest::newRow("file menu") << "file menu"
                                   << QStringList{"&Preimenuj", "&Izbriši", "Prikaži &skrivene fajlove", "&Nova fascikla"};
        QTest::newRow("column menu") << "column menu"
                                     << QStringList{"Prikaži kolonu Veličina", "Prikaži kolonu Vrsta",
                                                    "Prikaži kolonu Datum izmene"};
        QTest::newRow("scroll bar menu") << "scroll bar menu"
                                         << QStringList{"Pomeri ovde", "Vrh", "Dno", "Stranu gore", "Stranu dole",
                                                        "Pomeri gore", "Pomeri dole"};
        QTest::newRow("delete question") << "delete question"
                                         << QStringList{"Izbriši", "Da li sigurno želite da izbrišete „beleška.txt“?", "&Da", "&Ne"};
        const QStringList editing{"&Opozovi", "&Ponovi", "Ise&ci", "&Kopiraj", "&Nalepi", "Izbriši"};
        QTest::newRow("name field menu") << "name field menu" << editing + QStringList{"Izaberi sve"};
        QTest::newRow("hour field menu") << "hour field menu"
                                         << editing + QStringList{"&Izaberi sve", "Po&većaj", "&Smanji"};
        QTest::newRow("confirmation buttons") << "confirmation buttons" << QStringList{"OK"};
    }
    void qtTextsAreSerbian()
    {
        QFETCH(QString, part);
        QFETCH(QStringList, shown);
        QStringList seen;
        if (part == QLatin1String("hour field menu")) {
            click(Form1->Button2);
            seen = contextMenuOf(Form2->satSpin);
        } else if (part == QLatin1String("confirmation buttons")) {
            click(Form1->Button2);
            // Not the clock's hour, so nothing is due behind the message.
            Form2->satSpin->setValue(3);
            onNextModal<QMessageBox>([&](QMessageBox* box) {
                for (QAbstractButton* button : box->buttons())
                    seen << button->text();
                box->button(QMessageBox::Ok)->click();
            });
            click(Form2->Button1);
        } else {
            onNextModal<QFileDialog>([&](QFileDialog* dialog) {
                // Every file, not only films.
                dialog->selectNameFilter(dialog->nameFilters().constLast());
                dialog->setDirectory(folder.path());
                // Listed first, so every part reads a filled dialog.
                for (const QString name : {"film.avi", "beleška.txt", "Filmovi"})
                    rowOf(dialog->findChild<QTreeView*>(QStringLiteral("treeView")), name);
                seen = shownInDialog(part, dialog);
                dialog->reject();
            });
            click(Form1->Button1);
        }
        // Every text as a whole, so nothing English is left beside them.
        QCOMPARE(seen, shown);
    }

    // shared-mime-info has Serbian type names in Cyrillic only.
    void typeNamesAreInLatinLetters_data()
    {
        QTest::addColumn<QString>("cyrillic");
        QTest::addColumn<QString>("latin");
        QTest::newRow("word") << "АВИ видео" << "AVI video";
        // The Latin side is longer because љ, њ and џ each become two letters.
        QTest::newRow("every letter") << "абвгдђежзијклљмнњопрстћуфхцчџш"
                                      << "abvgdđežzijklljmnnjoprstćufhcčdžš";
        QTest::newRow("digraph starting a word") << "Љубав Њива Џеп" << "Ljubav Njiva Džep";
        QTest::newRow("digraph in capitals") << "ЉУБАВ ЊИВА ЏЕП" << "LJUBAV NJIVA DŽEP";
        // The second letter of a digraph follows the case of what comes after it. The first Џ
        // stands before a capital and gives "DŽ"; the last has no letter after it and gives "Dž".
        QTest::newRow("capital digraph alone") << "ЏАК Џ" << "DŽAK Dž";
        QTest::newRow("Latin stays") << "MPEG-4 video (Ogg)" << "MPEG-4 video (Ogg)";
    }
    void typeNamesAreInLatinLetters()
    {
        QFETCH(QString, cyrillic);
        QFETCH(QString, latin);
        QCOMPARE(latinFromCyrillic(cyrillic), latin);
    }

    void noTypeNameKeepsACyrillicLetter()
    {
        // Goes through the whole MIME database of the machine, so letters beyond the ones in the
        // table above are tried too. A failure prints the type's name beside its text.
        for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
            const QString shown = latinFromCyrillic(type.comment());
            const bool cyrillic = std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
            QVERIFY2(!cyrillic, qPrintable(type.name() + QStringLiteral(": ") + shown));
        }
    }
};

PUSTIFILM_TEST_MAIN(SerbianTest)
#include "tst_serbian.moc"
