// The player's screen and keys: fullscreen in and out, and the keys that
// work wherever the focus is in its window.

#include "MediaPlayer.h"

#include "AutoHide.h"
#include "ControlBar.h"
#include "FilmLoads.h"
#include "FirstPicture.h"
#include "MpvCore.h"
#include "VideoView.h"
#include "support/Guard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

void MediaPlayer::setFullScreenMode(bool on, bool barHidden)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    if (!m_autoHide)
        m_autoHide = new AutoHide(this, m_view, m_bar);
    m_bar->setFullScreen(on);
    if (on) {
        m_embeddedGeometry = geometry();
        QScreen* const windowScreen = screen();
        const QRect screenArea = fullScreenArea();
        setWindowFlag(Qt::Window, true);
        setScreen(windowScreen);
        // Covers the screen even where no window manager does it.
        setGeometry(screenArea);
        // Only the film, at the screen's size, until the mouse moves. Hidden
        // from the start, laid out so before the window shows: a first frame
        // prepared at that size is shown as it is. Else the while counts
        // from the window shown.
        if (barHidden)
            m_autoHide->start(true);
        // A prepared first frame of this size is on screen as the window
        // maps, painted by the X server; the window's own first paint,
        // into pixels new to it, comes some milliseconds later.
        const QSize pixels = (QSizeF(screenArea.size()) * windowScreen->devicePixelRatio()).toSize();
        if (barHidden && !m_idle && m_loads->hidden() && m_view->heldSize() == pixels && m_firstPicture
            && m_firstPicture->holds(pixels)) {
            winId();
            m_firstPicture->putUnder(windowHandle());
            connect(m_view, &VideoView::frameDrawn, this, [this] { m_firstPicture.reset(); }, Qt::SingleShotConnection);
        }
        showFullScreen();
        if (!barHidden)
            m_autoHide->start(false);
        // Its first paint comes once the X server has put it on screen.
        m_awaitingExpose = !windowHandle() || !windowHandle()->isExposed();
        activateWindow();
    } else {
        const bool active = isActiveWindow();
        m_awaitingExpose = false;
        m_firstPicture.reset();
        setWindowFlag(Qt::Window, false);
        setGeometry(m_embeddedGeometry);
        show();
        // The keyboard stays with the player: its window had it, and
        // without a window manager nobody else hands it back.
        if (active)
            window()->activateWindow();
        m_autoHide->stop();
    }
    setFocus();
}

void MediaPlayer::keyPressEvent(QKeyEvent* event)
{
    if (windowKey(event, this, true))
        return;
    if (event->key() == Qt::Key_Escape && m_fullScreen) {
        guarded([this] { setFullScreenMode(false); });
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MediaPlayer::eventFilter(QObject* watched, QEvent* event)
{
    // Put on screen (or not): from here on, the window says whether it is.
    if (event->type() == QEvent::Expose && m_awaitingExpose && watched == windowHandle())
        m_awaitingExpose = false;
    if (event->type() != QEvent::KeyPress || watched == this || !watched->isWidgetType())
        return false;
    // Only this window's keys (embedded, the main window; in fullscreen,
    // the player itself), never a dialog's. Handed to the player as its
    // own, so whatever watches its keys sees them too.
    const auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != window() || !windowKey(static_cast<QKeyEvent*>(event), receiver, false))
        return false;
    QCoreApplication::sendEvent(this, event);
    return true;
}

bool MediaPlayer::windowKey(QKeyEvent* event, const QWidget* receiver, bool act)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A text field keeps every key; a focused button keeps Space, as
    // keyboard users expect. The key's own receiver is the focus of this
    // window, whatever another window of the program holds.
    const QWidget* focus = receiver;
    if (focus->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    const auto take = [event, act](auto action) {
        if (act) {
            guarded(action);
            event->accept();
        }
        return true;
    };
    constexpr double seekStep = 5;
    constexpr int volumeStep = 5;
    switch (event->key()) {
    case Qt::Key_Space:
        if (qobject_cast<const QAbstractButton*>(focus))
            return false;
        return take([this] { playPause(); });
    case Qt::Key_F: return take([this] { setFullScreenMode(!m_fullScreen); });
    case Qt::Key_M: return take([this] { toggleMute(); });
    case Qt::Key_Left: return take([this] { seek(std::max(0.0, m_position - seekStep)); });
    case Qt::Key_Right:
        return take([this] { seek(m_duration > 0 ? std::min(m_duration, m_position + seekStep) : m_position + seekStep); });
    case Qt::Key_Up: return take([this] { stepVolume(volumeStep); });
    case Qt::Key_Down: return take([this] { stepVolume(-volumeStep); });
    default: return false;
    }
}

void MediaPlayer::stepVolume(int step)
{
    MpvCore& player = core();
    const int volume = std::clamp(int(std::lround(player.volume())) + step, 0, 100);
    player.setVolume(volume);
    m_bar->setVolume(volume);
}

void MediaPlayer::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager in fullscreen: back into the main
    // window, never hidden. Once out of the window's own event.
    if (m_fullScreen) {
        event->ignore();
        QMetaObject::invokeMethod(this, [this] { guarded([this] { setFullScreenMode(false); }); }, Qt::QueuedConnection);
        return;
    }
    QWidget::closeEvent(event);
}
