#include "Unit1.h"

#include "support/Clock.h"
#include "support/ClockWatch.h"
#include "support/Error.h"
#include "support/Guard.h"
#include "windows/Inhibitor.h"
#include "windows/Sight.h"
#include "Unit2.h"
#include "support/Charset.h"
#include "windows/ArmedPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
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
// How early the film is opened out of sight, so its first frame is ready
// when the minute comes.
constexpr int prerollSecs = 3;
// How long after the first showing the window manager is still placing it.
constexpr int placingMsecs = 2000;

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
    // Out of sight, the scheduler wakes only for what it must do; a clock
    // set under it wakes it at once.
    m_sight = new Sight(this);
    connectGuarded(m_sight, &Sight::seenChanged, this, &TForm1::seenChanged);
    m_clockWatch = new ClockWatch(this);
    connectGuarded(m_clockWatch, &ClockWatch::clockSet, this, &TForm1::tick);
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
        // the screen a way of its own; the user's later moves are theirs.
        if (m_shownAt.isValid() && m_shownAt.elapsed() < placingMsecs)
            keepOnScreen();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shownBefore) {
        m_shownBefore = true;
        m_shownAt.start();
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
    if (area.contains(outer))
        return;
    const int x = std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height()));
    windowHandle()->setFramePosition(QPoint(x, y));
}

void TForm1::armScheduler()
{
    m_armed = true;
    m_inhibitor->holdSleep(true);
    m_missed = false;
    m_shownOn = QDate();
    m_lastReading = localClock().now();
    plejer->cancelPrepared();
    scheduleNextTick(m_lastReading);
    updateArmedPanel();
}

void TForm1::scheduleNextTick(const QDateTime& now)
{
    Timer1->start(m_sight->isSeen() ? msecsToNextTick(now) : msecsToNextWakeUnseen(now));
}

int TForm1::msecsToNextWakeUnseen(const QDateTime& now) const
{
    // Nobody sees the countdown: the next whole minute, or the moment the
    // film is opened before it if it is the set one.
    const int toMinute = 60000 - (now.time().second() * 1000 + now.time().msec()) + tickLagMsecs;
    const int toPreroll = toMinute - prerollSecs * 1000;
    // The next minute as the zone has it, should its offset change then.
    if (toPreroll > 0 && Form2 && isSetMinute(now.addMSecs(toMinute).toLocalTime().time()))
        return toPreroll;
    return toMinute;
}

void TForm1::seenChanged(bool seen)
{
    if (!m_armed)
        return;
    // Seen again: the clock read now, the panel brought up to it, and
    // every second from here.
    if (seen)
        tick();
    else
        scheduleNextTick(localClock().now());
}

void TForm1::tick()
{
    if (!m_armed)
        return;
    // One reading for the next tick and this one's work.
    const QDateTime now = localClock().now();
    scheduleNextTick(now);
    onTick(now);
}

void TForm1::Timer1Timer()
{
    if (m_armed)
        onTick(localClock().now());
}

void TForm1::onTick(const QDateTime& now)
{
    // One reading: hour and minute of the same instant.
    if (!isSetMinute(now.time()) || isShownOn(now)) {
        prepareIfDue(now);
        noteTick(now);
        return;
    }
    if (!m_armedPanel->dailyChosen()) {
        // Off before the player is touched, so a failure is never retried.
        m_armed = false;
        Timer1->stop();
        m_inhibitor->holdSleep(false);
        startShowing();
        return;
    }
    // Every day: armed on for tomorrow, and today's showing is over before
    // the player is touched, so a failure is not retried today either.
    m_shownOn = now.date();
    m_lastReading = now;
    if (plejer->isFilmOnScreen()) {
        // Someone is watching: not cut off, and told once it ends.
        m_missed = true;
        updateArmedPanel();
        return;
    }
    m_missed = false;
    startShowing();
}

void TForm1::startShowing()
{
    // Out of the way before the first frame shows; back if nothing does.
    m_armedPanel->hide();
    const bool fullScreen = m_armedPanel->fullScreenChosen() && !film.isEmpty();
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

bool TForm1::isShownOn(const QDateTime& time) const
{
    // Once a day, even when a change to winter time shows the minute twice.
    return m_shownOn.isValid() && time.date() == m_shownOn;
}

void TForm1::prepareIfDue(const QDateTime& now)
{
    // The film as chosen now; setURL still plays whatever film holds at the
    // minute, prepared or not.
    try {
        QDateTime due = now.addSecs(prerollSecs);
        // A reading keeps its offset from UTC; one that changes does so at
        // a whole minute, so only then is the zone looked up.
        if (due.time().minute() != now.time().minute())
            due = due.toLocalTime();
        // As it will be shown: in fullscreen, at the screen's size.
        if (isSetMinute(due.time()) && !isShownOn(due))
            plejer->prepare(film, m_armedPanel->fullScreenChosen());
        else if (!plejer->preparedURL().isEmpty())
            plejer->cancelPrepared();
    } catch (const std::exception&) {
        // Reported when the film is due, by the hand-over itself.
    }
}

void TForm1::setUpArmedPanel()
{
    m_armedPanel = new ArmedPanel(plejer);
    plejer->setIdleOverlay(m_armedPanel);
    // After the two buttons: the film and the time come first.
    QWidget::setTabOrder(Button2, m_armedPanel->cancelButton());
    QWidget::setTabOrder(m_armedPanel->cancelButton(), m_armedPanel->fullScreenBox());
    QWidget::setTabOrder(m_armedPanel->fullScreenBox(), m_armedPanel->dailyBox());
    connectGuarded(m_armedPanel, &ArmedPanel::cancelClicked, this, &TForm1::cancelSchedule);
    // Whatever ends or starts a film on screen besides the minute: its end,
    // the player's play button, its keys.
    connectGuarded(plejer, &MediaPlayer::filmOnScreenChanged, this, &TForm1::updateArmedPanel);
    connect(plejer, &MediaPlayer::mutedChanged, m_armedPanel, &ArmedPanel::setMuted);
    m_armedPanel->setMuted(plejer->isMuted());
    setAcceptDrops(true);
    updateArmedPanel();
}

void TForm1::updateArmedPanel()
{
    if (m_armed && Form2)
        m_armedPanel->showArmed(film, Form2->sat, Form2->minut, m_lastReading, m_missed, m_shownOn);
    else
        m_armedPanel->showNotArmed(film);
    m_armedPanel->setFilmNote(filmNote());
    // A film on screen came through setURL; one prepared out of sight, or
    // just dropped, is not on screen.
    m_armedPanel->setVisible(!plejer->isFilmOnScreen());
}

void TForm1::noteTick(const QDateTime& now)
{
    // A reading inside a minute already seen today counts from its end.
    QDateTime previous = m_lastReading;
    if (isShownOn(previous) && isSetMinute(previous.time()))
        previous = QDateTime(previous.date(), QTime(Form2->sat, Form2->minut)).addSecs(60);
    if (ArmedPanel::minuteMissed(previous, now, Form2->sat, Form2->minut))
        m_missed = true;
    else if (m_missed && now < m_lastReading)
        // Set back: the minute may still come today.
        m_missed = false;
    m_lastReading = now;
    // Out of sight, nothing is seen: the panel catches up when seen again.
    if (m_sight->isSeen())
        updateArmedPanel();
}

void TForm1::cancelSchedule()
{
    m_armed = false;
    m_inhibitor->holdSleep(false);
    m_missed = false;
    m_shownOn = QDate();
    Timer1->stop();
    plejer->cancelPrepared();
    updateArmedPanel();
}
