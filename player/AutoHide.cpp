#include "AutoHide.h"

#include "support/Guard.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

AutoHide::AutoHide(QWidget* window, QWidget* surface, QWidget* controls)
    : QObject(window), m_window(window), m_surface(surface), m_controls(controls)
{
    m_idle.setObjectName(QStringLiteral("idle"));
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMsecs);
    connectGuarded(&m_idle, &QTimer::timeout, this, &AutoHide::hideIfIdle);
}

void AutoHide::start(bool hidden)
{
    if (m_active)
        return;
    m_active = true;
    m_pointer = QCursor::pos();
    // Moves over the film arrive without a button held only when tracked.
    m_surface->setMouseTracking(true);
    // Moves over what lies on the film (the idle area's texts) are not
    // tracked and never reach it: they are seen on their way, for the
    // whole window.
    qApp->installEventFilter(this);
    m_window->installEventFilter(this);
    if (hidden)
        hide();
    else
        wake(true);
}

void AutoHide::stop()
{
    if (!m_active)
        return;
    m_active = false;
    m_idle.stop();
    qApp->removeEventFilter(this);
    m_window->removeEventFilter(this);
    m_surface->setMouseTracking(false);
    m_controls->show();
    m_window->unsetCursor();
}

bool AutoHide::eventFilter(QObject* watched, QEvent* event)
{
    const auto inWindow = [this, watched] {
        auto* w = qobject_cast<QWidget*>(watched);
        return w && w->window() == m_window && w != m_controls && !m_controls->isAncestorOf(w);
    };
    switch (event->type()) {
    case QEvent::MouseMove:
        if (inWindow()) {
            // Only a real move: showing or hiding the controls moves what
            // lies under a still pointer, which may send one too.
            const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
            if (at != m_pointer) {
                m_pointer = at;
                guarded([this] { wake(true); });
            }
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        if (inWindow())
            guarded([this] { wake(true); });
        break;
    case QEvent::KeyPress:
        // Before the window sees it, so Tab finds the controls shown.
        if (watched == m_window)
            guarded([this] { wake(false); });
        break;
    default:
        break;
    }
    return false;
}

void AutoHide::wake(bool pointer)
{
    if (pointer)
        m_window->unsetCursor();
    m_controls->show();
    m_idle.start();
}

void AutoHide::hideIfIdle()
{
    if (!m_active)
        return;
    const bool pointerOver = m_controls->rect().contains(m_controls->mapFromGlobal(QCursor::pos()));
    const QWidget* focus = QApplication::focusWidget();
    if (pointerOver || (focus && m_controls->isAncestorOf(focus))) {
        m_idle.start();
        return;
    }
    hide();
}

void AutoHide::hide()
{
    m_idle.stop();
    m_controls->hide();
    m_window->setCursor(Qt::BlankCursor);
}
