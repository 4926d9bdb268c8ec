/*
 * Turns Qt's window events and the X server's visibility notices into one yes-or-no answer. Qt's
 * events come through the event filter on the window, the server's through a native filter on the
 * whole application. Either way update() works out the answer afresh and signals only when it
 * differs from the last one. Both filters return false, so every event still reaches its usual
 * receiver.
 */
#include "Sight.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

Sight::Sight(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // A window already showing makes this emit before a caller can connect, so the first answer is
    // read from isSeen().
    update();
}

Sight::~Sight()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool Sight::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // Shown again, it is taken for seen until the X server says
            // otherwise.
            m_covered = false;
            askForVisibility();
            update();
            break;
        // Event choices belong to the old X window and are lost with it, so the new one is asked
        // afresh.
        case QEvent::WinIdChange:
            m_covered = false;
            askForVisibility();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            update();
            break;
        default:
            break;
        }
    }
    return false;
}

void Sight::askForVisibility()
{
    // The X server tells a window's visibility only to a client that asks;
    // Qt does not, so its own choice of events is kept and this one added.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    // Tested before winId(), which would otherwise create the native window.
    if (!x11 || !x11->display() || !m_window->testAttribute(Qt::WA_WState_Created))
        return;
    Display* display = x11->display();
    const Window id = Window(m_window->winId());
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, id, &attributes))
        return;
    // XSelectInput() replaces this client's whole mask, so Qt's own bits are passed again.
    if (!(attributes.your_event_mask & VisibilityChangeMask))
        XSelectInput(display, id, attributes.your_event_mask | VisibilityChangeMask);
    XFlush(display);
}

bool Sight::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    if (!m_window->testAttribute(Qt::WA_WState_Created) || visibility->window != xcb_window_t(m_window->winId()))
        return false;
    // A partly covered window still counts as seen.
    m_covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    update();
    return false;
}

void Sight::update()
{
    const bool seen = m_window->isVisible() && !m_window->isMinimized() && !m_covered;
    if (seen == m_seen)
        return;
    m_seen = seen;
    emit seenChanged(seen);
}
