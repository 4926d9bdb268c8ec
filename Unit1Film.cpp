#include "Unit1.h"

// The main window's film: the dialog, and a film named on the command line
// or dropped on the window.

#include "support/Error.h"
#include "support/FilmCheck.h"
#include "support/FilmProbe.h"
#include "support/Guard.h"
#include "windows/ArmedPanel.h"
#include "windows/FileColumns.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>

QFileDialog* TForm1::openDialog()
{
    // Built on first need or just after start-up, whichever comes first:
    // it costs about as much as the rest of the window.
    if (OpenDialog1)
        return OpenDialog1;
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setWindowTitle(property("openDialogTitle").toString());
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    showFileColumnsInSerbian(OpenDialog1);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    // The dialog's own words in the program's language.
    OpenDialog1->setLabelText(QFileDialog::LookIn, QStringLiteral("Traži u:"));
    OpenDialog1->setLabelText(QFileDialog::FileName, QStringLiteral("Ime fajla:"));
    OpenDialog1->setLabelText(QFileDialog::FileType, QStringLiteral("Vrsta fajlova:"));
    OpenDialog1->setLabelText(QFileDialog::Accept, QStringLiteral("Otvori"));
    OpenDialog1->setLabelText(QFileDialog::Reject, QStringLiteral("Otkaži"));
    // The descriptions carry their patterns already.
    OpenDialog1->setOption(QFileDialog::HideNameFilterDetails);
    OpenDialog1->setNameFilters(m_nameFilters);
    return OpenDialog1;
}

QStringList TForm1::nameFiltersFor(const QString& filterList)
{
    const QStringList parts = filterList.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p.trimmed() == QLatin1String("*.*"))
                p = QStringLiteral("*");
        // Qt reads the patterns from the last parentheses and shows the rest.
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')).trimmed() + QLatin1Char(')');
    }
    return filters;
}

void TForm1::Button1Click()
{
    QFileDialog* dialog = openDialog();
    dialog->selectNameFilter(m_nameFilters.value(m_filterIndex));
    dialog->selectFile(film);
    // Typing replaces the offered name, as users expect.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name)
        name->selectAll();
    const int result = dialog->exec();
    // A completion list still loading when the dialog closed would pop up
    // over the main window and eat the next click.
    if (name && name->completer())
        name->completer()->popup()->hide();
    if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        film = dialog->selectedFiles().constFirst();
        m_filterIndex = filterIndexOf(dialog->selectedNameFilter());
    }
    updateArmedPanel();
    plejer->settings().setVolume(100);
}

QString TForm1::filmNote() const
{
    // A name typed in the dialog is taken as typed; a missing file is
    // said at once, not first at the minute.
    if (!m_loginProblem.isEmpty())
        return QStringLiteral("Pokretanje pri prijavi nije upisano: %1.").arg(m_loginProblem);
    if (m_showing.endsAtMinute() && m_lengthOf == film && m_lengthMsecs == 0 && !film.isEmpty())
        return QStringLiteral("Dužina filma nije poznata: počinje u %1.")
            .arg(ArmedPanel::clockText(m_showing.hour(), m_showing.minute()));
    if (film.isEmpty())
        return {};
    // Looked at off this thread: a share that hangs must not hold the
    // window, which says so once the look has waited too long.
    auto* probe = findChild<FilmProbe*>(QString(), Qt::FindDirectChildrenOnly);
    if (!probe) {
        auto* self = const_cast<TForm1*>(this);
        probe = new FilmProbe(self);
        connectGuarded(probe, &FilmProbe::changed, self, &TForm1::updateArmedPanel);
    }
    probe->look(film);
    const QString name = QFileInfo(film).fileName();
    if (probe->stuck(film))
        return QStringLiteral("Film se ne može pročitati: %1 (disk ne odgovara).").arg(name);
    if (const std::optional<FilmCheck> check = probe->last(film); check && check->missing)
        return QStringLiteral("Film ne postoji: %1.").arg(name);
    return {};
}

int TForm1::filterIndexOf(const QString& selected) const
{
    // The dialog names the filter by its shown text, without the patterns.
    for (int i = 0; i < m_nameFilters.size(); ++i)
        if (m_nameFilters[i] == selected || m_nameFilters[i].startsWith(selected + QStringLiteral(" (")))
            return i;
    return 0;
}

void TForm1::takeFilm(const QUrl& url)
{
    const std::optional<QString> path = localFilmPath(url);
    const QString named = path ? *path : url.toDisplayString();
    const auto refuse = [&](const QString& why) {
        throw Error(QStringLiteral("Film \"%1\" ne može da se izabere: %2").arg(named, why));
    };
    if (!path)
        refuse(QStringLiteral("to nije fajl na ovom računaru"));
    // What the player would refuse at the minute is said now; a share
    // that does not answer is said too, and holds the window no longer.
    const std::optional<FilmCheck> checked = checkFilmWithin(*path, Storage::limitMsecs);
    if (!checked)
        refuse(QStringLiteral("disk na kom je ne odgovara"));
    if (!checked->problem.isEmpty())
        refuse(checked->problem);
    const QFileInfo info(*path);

    film = QDir::cleanPath(info.absoluteFilePath());
    // The dialog then opens on a filter that lists this file: its patterns
    // are in its last parentheses, as Qt reads them.
    for (int i = 0; i < m_nameFilters.size(); ++i)
        if (QDir::match(m_nameFilters[i].section(QLatin1Char('('), -1).chopped(1), info.fileName())) {
            m_filterIndex = i;
            break;
        }
    updateArmedPanel();
    plejer->settings().setVolume(100);
}

namespace {

// How long a drop's source waits for the film's checks at most.
constexpr int dropAnswerMsecs = 200;

// Copy where the source offers it, else Link; never Move, after which some
// file managers delete the original.
Qt::DropAction takenAs(const QDropEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return Qt::IgnoreAction;
    if (event->possibleActions() & Qt::CopyAction)
        return Qt::CopyAction;
    if (event->possibleActions() & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

void answerDrag(QDropEvent* event)
{
    const Qt::DropAction action = takenAs(event);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

} // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) { answerDrag(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { answerDrag(event); }

void TForm1::dropEvent(QDropEvent* event)
{
    guarded([&] {
        const QList<QUrl> urls = event->mimeData()->urls();
        // A drop that will be refused is answered with no action, so the
        // source keeps its file whatever it offered.
        const std::optional<QString> path = urls.size() == 1 ? localFilmPath(urls.constFirst()) : std::nullopt;
        // Its source waits for the answer: a share slow to answer is taken
        // as it is, and the film's own checks then say what they find.
        const std::optional<FilmCheck> checked = path ? checkFilmWithin(*path, dropAnswerMsecs) : std::nullopt;
        if (path && (!checked || checked->problem.isEmpty())) {
            answerDrag(event);
        } else {
            event->setDropAction(Qt::IgnoreAction);
            event->ignore();
        }
        // Once the drop is over: its source waits for the answer, and an
        // error box must not keep it waiting.
        QTimer::singleShot(0, this, [this, urls] { guarded([&] { takeDroppedFilms(urls); }); });
    });
}

void TForm1::takeDroppedFilms(const QList<QUrl>& urls)
{
    if (urls.size() > 1)
        throw Error(QStringLiteral("Prevučeno je više fajlova odjednom; prevucite samo jedan film"));
    takeFilm(urls.value(0));
}
