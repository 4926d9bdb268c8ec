#include "Unit1.h"

#include "support/Autostart.h"
#include "support/Clock.h"
#include "support/ClockWatch.h"
#include "support/Error.h"
#include "support/FilmCheck.h"
#include "support/Guard.h"
#include "support/Monitors.h"
#include "windows/Inhibitor.h"
#include "windows/Sight.h"
#include "Unit2.h"
#include "support/Charset.h"
#include "windows/ArmedPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

#include <algorithm>

TForm1* Form1 = nullptr;

namespace {
// Ticks land this long after the whole second, so the clock shows it.
constexpr int tickLagMsecs = 1;
// How long a joined film's length may take to come before it starts from
// its beginning (and meets the player's checks there); and a film that is to
// end at the minute, before it is taken to start at the minute.
constexpr int joinLengthMsecs = 10000;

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
    connectGuarded(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    // Out of sight, the scheduler wakes only for what it must do; a clock
    // set under it wakes it at once.
    m_sight = new Sight(this);
    connectGuarded(m_sight, &Sight::seenChanged, this, &TForm1::seenChanged);
    m_clockWatch = new ClockWatch(this);
    connectGuarded(m_clockWatch, &ClockWatch::clockSet, this, &TForm1::Timer1Timer);
    setUpArmedPanel();
    // Buttons are reached by Tab; a click leaves the focus where it was, so
    // the player keeps its keys.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->setFocusPolicy(Qt::TabFocus);

    // No screen blanking over a playing film, no idle sleep through the
    // minute.
    m_inhibitor = new Inhibitor(this);
    connect(plejer, &MediaPlayer::playingChanged, m_inhibitor, [this](bool playing) {
        m_inhibitor->holdScreenSaver(playing, plejer->window()->windowHandle());
    });
}

TForm1::~TForm1()
{
    // The player goes after this part of the window; it must not call back.
    disconnect(plejer, nullptr, this, nullptr);
    disconnect(plejer, nullptr, m_inhibitor, nullptr);
    // Hidden as it goes, it is no longer there to schedule anything.
    disconnect(m_sight, nullptr, this, nullptr);
    disconnect(m_clockWatch, nullptr, this, nullptr);
}

void TForm1::Button2Click()
{
    // Disabling takes the focus away; it comes back here once enabled.
    m_focusBeforeDisabled = focusWidget();
    Form1->setEnabled(false);
    placeTimeWindow();
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void TForm1::placeTimeWindow()
{
    // Where the layout puts it beside the main window, wherever that went:
    // on the same monitor, wholly on it.
    const QPoint moved = frameGeometry().topLeft() - property("layoutPosition").toPoint();
    const QRect area = monitorAt(frameGeometry().center(), screen());
    const QSize outer = Form2->frameGeometry().size();
    const QPoint at = Form2->property("layoutPosition").toPoint() + moved;
    Form2->move(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
                std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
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
    m_inhibitor->holdSleep(false);
    m_inhibitor->holdScreenSaver(false);
    if (Form2)
        Form2->hide();
    QCoreApplication::quit();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restored: the panel, left alone while minimised, catches up.
    if (event->type() == QEvent::WindowStateChange && !isMinimized()
        && (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized))
        guarded([this] { updateArmedPanel(); });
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
    if (watched == windowHandle() && (event->type() == QEvent::Expose || event->type() == QEvent::Move)) {
        fitOuterSize();
        // A window manager may first place a window that came partly off
        // the screen a way of its own, however late a busy machine hears of
        // it; once seen framed and wholly on the screen, later moves are the
        // user's.
        if (!m_placed)
            keepOnScreen();
    }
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
    keepOnScreen();
}

void TForm1::keepOnScreen()
{
    // The layout's place holds wherever the whole window fits there; else,
    // as at a large scale, it moves just as far as it must, and its top
    // left stays on screen before anything else.
    const QRect area = screen()->availableGeometry();
    const QRect outer(frameGeometry().topLeft(), m_layoutOuterSize);
    if (area.contains(outer)) {
        m_placed = !windowHandle()->frameMargins().isNull();
        return;
    }
    const int x = std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height()));
    windowHandle()->setFramePosition(QPoint(x, y));
}

void TForm1::armScheduler(bool join)
{
    m_inhibitor->holdSleep(true);
    m_lastReading = localClock().now();
    m_showing.arm(Form2->sat, Form2->minut, m_lastReading, join);
    disconnect(m_joinLength);
    dropPrepared();
    scheduleNextTick(m_lastReading);
    updateArmedPanel();
    // Joining looks at once: the film may be due already.
    if (join)
        onTick(m_lastReading);
}

void TForm1::armFor(const QUrl& url, int hour, int minute, bool fullScreen, bool daily, bool join, bool endAt)
{
    try {
        takeFilm(url);
    } catch (const Error&) {
        // A file not there yet (a disk not yet mounted) is said in the area
        // and, at the minute, in the box.
        const std::optional<QString> path = localFilmPath(url);
        if (!path)
            throw;
        film = QDir::cleanPath(QFileInfo(*path).absoluteFilePath());
    }
    m_armedPanel->fullScreenBox()->setChecked(fullScreen);
    m_armedPanel->dailyBox()->setChecked(daily);
    m_armedPanel->endBox()->setChecked(endAt);
    Form2->sat = hour;
    Form2->minut = minute;
    Form2->satSpin->setValue(hour);
    Form2->minutSpin->setValue(minute);
    // Started by its own autostart entry: the box shows it, and unchecking
    // it removes the entry.
    QFile entry(Autostart::entryPath());
    const std::optional<QByteArray> same = Autostart::entryFor(
        {QCoreApplication::applicationFilePath(), hour, minute, fullScreen, daily, film, endAt});
    if (same && entry.open(QIODevice::ReadOnly) && entry.readAll() == *same) {
        m_loginEntry = *same;
        m_loginOwned = true;
        const QSignalBlocker quiet(m_armedPanel->loginBox());
        m_armedPanel->loginBox()->setChecked(true);
    }
    armScheduler(join);
}

void TForm1::keepLoginEntry()
{
    const bool wanted = m_showing.isArmed() && m_armedPanel->loginBox()->isChecked();
    if (!wanted && !m_loginOwned)
        return;
    const AutostartShowing showing{QCoreApplication::applicationFilePath(), m_showing.hour(), m_showing.minute(),
                                   m_showing.fullScreen, m_showing.daily, film, m_showing.endsAtMinute()};
    // Written again only when what it says changes.
    const QByteArray entry = wanted ? Autostart::entryFor(showing).value_or(QByteArrayLiteral("-")) : QByteArray();
    if (entry == m_loginEntry && m_loginOwned == wanted)
        return;
    m_loginEntry = entry;
    if (wanted) {
        m_loginProblem = Autostart::write(showing);
        m_loginOwned = true;
    } else {
        m_loginProblem = Autostart::remove();
        m_loginOwned = false;
    }
}

void TForm1::scheduleNextTick(const QDateTime& now)
{
    // On the whole seconds of the film's start, which an ending film may
    // put between two of the clock's.
    Timer1->start(m_sight->isSeen() ? msecsToNextTick(m_showing.judged(now)) : m_showing.msecsToNextWakeUnseen(now));
}

void TForm1::seenChanged(bool seen)
{
    if (!m_showing.isArmed())
        return;
    // Seen again: the clock read now, the panel brought up to it, and
    // every second from here.
    if (seen)
        Timer1Timer();
    else
        scheduleNextTick(localClock().now());
}

void TForm1::Timer1Timer()
{
    if (!m_showing.isArmed())
        return;
    // One reading for the next tick and this one's work.
    const QDateTime now = localClock().now();
    scheduleNextTick(now);
    onTick(now);
}

void TForm1::onTick(const QDateTime& now)
{
    m_lastReading = now;
    switch (m_showing.onReading(now, plejer->isFilmOnScreen())) {
    case Showing::Action::Wait:
        if (!plejer->preparedURL().isEmpty())
            dropPrepared();
        break;
    case Showing::Action::Prepare:
        // The film as chosen now, as it will be shown (in fullscreen at the
        // screen's size); setURL still plays whatever film holds at the
        // minute, prepared or not, and reports a failure then.
        try {
            plejer->prepare(film, m_showing.fullScreen);
        } catch (const std::exception&) {
        }
        break;
    case Showing::Action::Start:
        // Held to the clock from the minute's first instant.
        startShowing(0, m_showing.startMsecsFor(now));
        return;
    case Showing::Action::KeepWatching:
        break;
    case Showing::Action::Join:
        joinShowing();
        break;
    }
    // Out of sight, nothing is seen: the panel catches up when seen again.
    if (m_sight->isSeen())
        updateArmedPanel();
}

void TForm1::joinShowing()
{
    // The film's length decides whether it still plays: it is read from
    // the film opened out of sight.
    try {
        plejer->prepare(film);
    } catch (const std::exception&) {
    }
    if (film.isEmpty() || !plejer->isPreparing(film)) {
        // Not to be opened: started as at the minute, which says why.
        const QDateTime now = localClock().now();
        const qint64 at = m_showing.joinAt(now, 1e9);
        startShowing(at, now.toMSecsSinceEpoch() - at);
        return;
    }
    const auto lengthKnown = [this] {
        if (plejer->duration() > 0)
            guarded([this] { joinWithLength(); });
    };
    m_joinLength = connect(plejer, &MediaPlayer::durationChanged, this, lengthKnown);
    QTimer::singleShot(joinLengthMsecs, this, [this] {
        if (m_joinLength)
            guarded([this] { joinWithLength(); });
    });
    lengthKnown();
}

void TForm1::joinWithLength()
{
    if (!m_joinLength)
        return;
    disconnect(m_joinLength);
    m_joinLength = {};
    const double length = plejer->duration();
    const QDateTime now = localClock().now();
    const qint64 at = m_showing.joinAt(now, length > 0 ? length : 1e9);
    if (at >= 0) {
        startShowing(at, now.toMSecsSinceEpoch() - at);
        return;
    }
    dropPrepared();
    updateArmedPanel();
}

void TForm1::startShowing(qint64 atMsecs, qint64 zeroMsecs)
{
    if (!m_showing.isArmed()) {
        Timer1->stop();
        m_inhibitor->holdSleep(false);
    }
    // Out of the way before the first frame shows; back if nothing does.
    m_armedPanel->hide();
    const bool fullScreen = m_showing.fullScreen && !film.isEmpty();
    const auto showWhatIsLeft = qScopeGuard([this, fullScreen] {
        if (fullScreen && !plejer->isShowingFilm())
            plejer->setFullScreenMode(false);
        updateArmedPanel();
    });
    m_inhibitor->wakeScreen(); // once the film is handed over
    bringToFront();
    // Before the film, so its first frame is already at the screen's size;
    // only the film, with nobody at the computer to move the mouse.
    if (fullScreen)
        plejer->setFullScreenMode(true, true);
    plejer->setURL(film, atMsecs / 1000.0);
    if (film.isEmpty())
        throw Error(QStringLiteral("Došlo je vreme puštanja, ali film nije izabran"));
    // Every screen armed for the minute shows the same frame, as the
    // clock says.
    plejer->holdToClock(zeroMsecs);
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

void TForm1::setUpArmedPanel()
{
    m_armedPanel = new ArmedPanel(plejer);
    plejer->setIdleOverlay(m_armedPanel);
    // After the two buttons: the film and the time come first.
    QWidget::setTabOrder(Button2, m_armedPanel->cancelButton());
    QWidget::setTabOrder(m_armedPanel->cancelButton(), m_armedPanel->fullScreenBox());
    QWidget::setTabOrder(m_armedPanel->fullScreenBox(), m_armedPanel->dailyBox());
    QWidget::setTabOrder(m_armedPanel->dailyBox(), m_armedPanel->loginBox());
    QWidget::setTabOrder(m_armedPanel->loginBox(), m_armedPanel->endBox());
    connectGuarded(m_armedPanel, &ArmedPanel::cancelClicked, this, &TForm1::cancelSchedule);
    // The boxes are the showing's choices, as the user sets them.
    connect(m_armedPanel->fullScreenBox(), &QCheckBox::toggled, this, [this](bool on) { m_showing.fullScreen = on; });
    connect(m_armedPanel->dailyBox(), &QCheckBox::toggled, this, [this](bool on) { m_showing.daily = on; });
    connectGuarded(m_armedPanel->endBox(), &QCheckBox::toggled, this, [](TForm1* form, bool on) {
        form->m_showing.setEnd(on, form->m_lengthOf == form->film ? form->m_lengthMsecs : -1);
        // Looked at again at once: the start moved, and so do the ticks.
        form->Timer1Timer();
    });
    m_lengthGuard = new QTimer(this);
    m_lengthGuard->setSingleShot(true);
    m_lengthGuard->setInterval(joinLengthMsecs);
    connectGuarded(m_lengthGuard, &QTimer::timeout, this, [](TForm1* form) { form->filmLengthRead(false); });
    for (QCheckBox* box : {m_armedPanel->fullScreenBox(), m_armedPanel->dailyBox(), m_armedPanel->loginBox(),
                           m_armedPanel->endBox()})
        connectGuarded(box, &QCheckBox::toggled, this, &TForm1::updateArmedPanel);
    // Whatever ends or starts a film on screen besides the minute: its end,
    // the player's play button, its keys.
    connectGuarded(plejer, &MediaPlayer::filmOnScreenChanged, this, &TForm1::updateArmedPanel);
    connect(plejer, &MediaPlayer::mutedChanged, m_armedPanel, &ArmedPanel::setMuted);
    connectGuarded(plejer, &MediaPlayer::playAsked, this, [](TForm1* form) {
        // The film chosen, else the one that played last, else one to find.
        const QString next = !form->film.isEmpty() ? form->film : form->plejer->URL();
        if (next.isEmpty())
            form->Button1Click();
        else
            form->plejer->setURL(next);
    });
    m_armedPanel->setMuted(plejer->isMuted());
    setAcceptDrops(true);
    updateArmedPanel();
}

void TForm1::updateArmedPanel()
{
    keepLoginEntry();
    readFilmLength();
    if (m_showing.isArmed() && Form2 && m_showing.endsAtMinute())
        m_armedPanel->showEnding(film, m_showing.hour(), m_showing.minute(), m_lastReading,
                                 m_showing.nextStart(m_lastReading), m_showing.missed(), !m_showing.waitsForLength());
    else if (m_showing.isArmed() && Form2)
        m_armedPanel->showArmed(film, m_showing.hour(), m_showing.minute(), m_lastReading,
                                m_showing.nextStart(m_lastReading), m_showing.missed());
    else
        m_armedPanel->showNotArmed(film);
    m_armedPanel->setFilmNote(filmNote());
    // A film on screen came through setURL; one prepared out of sight, or
    // just dropped, is not on screen.
    m_armedPanel->setVisible(!plejer->isFilmOnScreen());
}

void TForm1::cancelSchedule()
{
    m_showing.disarm();
    disconnect(m_joinLength);
    m_inhibitor->holdSleep(false);
    Timer1->stop();
    dropPrepared();
    updateArmedPanel();
}

void TForm1::dropPrepared()
{
    // Not the film whose length is being read, for its end or for a join.
    if (!m_lengthRead && !m_joinLength)
        plejer->cancelPrepared();
}

void TForm1::readFilmLength()
{
    if (!m_showing.endsAtMinute() || m_lengthRead)
        return;
    if (film != m_lengthOf) {
        m_lengthOf = film;
        m_lengthMsecs = -1;
        m_showing.setEnd(true, -1);
    }
    // Read once per film, and only while the player has nothing else: a
    // film on screen is left alone, and the read waits for its end.
    if (film.isEmpty() || m_lengthMsecs >= 0 || plejer->isShowingFilm() || !plejer->preparedURL().isEmpty())
        return;
    try {
        plejer->prepare(film);
    } catch (const std::exception&) {
    }
    if (plejer->preparedURL() != film) {
        // Not to be opened: it starts at the minute, where the player says why.
        filmLengthRead(false);
        return;
    }
    m_lengthRead = connect(plejer, &MediaPlayer::durationChanged, this, [this](double seconds) {
        if (seconds > 0)
            guarded([this] { filmLengthRead(true); });
    });
    m_lengthGuard->start();
}

void TForm1::filmLengthRead(bool readable)
{
    disconnect(m_lengthRead);
    m_lengthRead = {};
    m_lengthGuard->stop();
    const double seconds = readable && plejer->preparedURL() == m_lengthOf ? plejer->duration() : 0;
    m_lengthMsecs = seconds > 0 ? qint64(seconds * 1000 + 0.5) : 0;
    // Opened again when due, and not kept open meanwhile.
    if (plejer->preparedURL() == m_lengthOf)
        plejer->cancelPrepared();
    m_showing.setEnd(m_showing.endsAtMinute(), m_lengthMsecs);
    Timer1Timer();
    updateArmedPanel();
}
