#include "Unit1.h"

#include "app/Clock.h"
#include "app/Error.h"
#include "app/Guard.h"
#include "app/Translation.h"
#include "Unit2.h"
#include "app/Charset.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

TForm1* Form1 = nullptr;

namespace {
// Ticks land this long after the whole second, so the clock shows it.
constexpr int tickLagMsecs = 1;
// How early the film is opened out of sight, so its first frame is ready
// when the minute comes.
constexpr int prerollSecs = 3;

// How long to wait from now for the next tick: just past the next whole
// second of the local clock.
int msecsToNextTick(const QDateTime& now) { return 1000 - now.time().msec() + tickLagMsecs; }
}

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    applyLayoutCharsets(this);
    // The layout's size is the outer one, fitted once the frame is known;
    // its position is the frame's top-left.
    m_layoutOuterSize = size();
    move(property("layoutPosition").toPoint());

    m_nameFilters = nameFiltersFor(property("openDialogFilter").toString());
    m_filterIndex = qBound(0, property("openDialogFilterIndex").toInt() - 1, int(m_nameFilters.size()) - 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);

    connectGuarded(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connectGuarded(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connectGuarded(Timer1, &QTimer::timeout, this, &TForm1::tick);
}

TForm1::~TForm1() = default;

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
    plejer->settings().setVolume(100);
}

int TForm1::filterIndexOf(const QString& selected) const
{
    // The dialog names the filter by its shown text, without the patterns.
    for (int i = 0; i < m_nameFilters.size(); ++i)
        if (m_nameFilters[i] == selected || m_nameFilters[i].startsWith(selected + QStringLiteral(" (")))
            return i;
    return 0;
}

void TForm1::Button2Click()
{
    // Disabling takes the focus away; it comes back here once enabled.
    m_focusBeforeDisabled = focusWidget();
    Form1->setEnabled(false);
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void TForm1::FormClose(QCloseEvent&)
{
    plejer->close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A failed close is refused, so a later close runs FormClose again.
    bool closed = false;
    guarded([&] {
        FormClose(*event);
        closed = true;
    });
    if (!closed || !event->isAccepted()) {
        event->ignore();
        return;
    }
    Timer1->stop();
    if (Form2)
        Form2->hide();
    QCoreApplication::quit();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled() && m_focusBeforeDisabled)
        m_focusBeforeDisabled->setFocus();
    // Clicked or restored while the time window is open: that window is the
    // one to use, wherever it went.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isEnabled() && Form2
        && Form2->isVisible()) {
        Form2->setWindowState(Form2->windowState() & ~Qt::WindowMinimized);
        Form2->raise();
        Form2->activateWindow();
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The window manager's frame is known only some time after the window
    // is shown, and may change later.
    if (watched == windowHandle() && (event->type() == QEvent::Expose || event->type() == QEvent::Move))
        fitOuterSize();
    return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shownBefore) {
        m_shownBefore = true;
        windowHandle()->installEventFilter(this);
        fitOuterSize();
        // Once the window is on screen; a click before that builds it itself.
        QTimer::singleShot(250, this, &TForm1::openDialog);
    }
}

void TForm1::fitOuterSize()
{
    // The layout gives the outer size. Fitted again whenever the frame
    // changes, until the user sizes the window.
    if (!windowHandle() || windowState() != Qt::WindowNoState)
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (m_fitted && (frame == m_fittedFrame || size() != m_fittedSize))
        return;
    m_fitted = true;
    m_fittedFrame = frame;
    m_fittedSize = m_layoutOuterSize.shrunkBy(frame);
    resize(m_fittedSize);
}

void TForm1::armScheduler()
{
    m_armed = true;
    plejer->cancelPrepared();
    scheduleNextTick();
}

void TForm1::scheduleNextTick()
{
    Timer1->start(msecsToNextTick(localClock().now()));
}

void TForm1::tick()
{
    if (!m_armed)
        return;
    scheduleNextTick();
    Timer1Timer();
}

void TForm1::Timer1Timer()
{
    if (!m_armed)
        return;
    // One reading: hour and minute of the same instant.
    const QDateTime now = localClock().now();
    if (!isSetMinute(now.time())) {
        prepareIfDue(now);
        return;
    }
    // Off before the player is touched, so a failure is never retried.
    m_armed = false;
    Timer1->stop();
    bringToFront();
    plejer->setURL(film);
    if (film.isEmpty())
        throw Error(QStringLiteral("Došlo je vreme puštanja, ali film nije izabran"));
}

void TForm1::bringToFront()
{
    // As an alarm does: the film is seen and its keys work at once.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    if (isEnabled())
        plejer->setFocus();
    else
        m_focusBeforeDisabled = plejer;
}

bool TForm1::isSetMinute(const QTime& time) const
{
    return time.hour() == Form2->sat && time.minute() == Form2->minut;
}

void TForm1::prepareIfDue(const QDateTime& now)
{
    // The film as chosen now; setURL still plays whatever film holds at the
    // minute, prepared or not.
    try {
        if (isSetMinute(now.addSecs(prerollSecs).time()))
            plejer->prepare(film);
        else if (!plejer->preparedURL().isEmpty())
            plejer->cancelPrepared();
    } catch (const std::exception&) {
        // Reported when the film is due, by the hand-over itself.
    }
}
