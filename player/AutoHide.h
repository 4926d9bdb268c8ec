#pragma once

#include "Inside.h"

#include <QObject>
#include <QPointF>
#include <QTimer>

class QWidget;

// Hides a fullscreen player's controls and the mouse pointer after a while
// without use, so only the film is on screen, and shows them again when the
// mouse moves. A key press shows the controls only. They stay while the
// pointer is over them or one of them has the keyboard focus.
class AutoHide : public QObject {
    Q_OBJECT
public:
    static constexpr int idleMsecs = 2000;

    // window: the fullscreen widget, whose pointer hides; surface: where
    // the film is shown; controls: what hides.
    AutoHide(QWidget* window, QWidget* surface, QWidget* controls);

    // hidden: the controls and the pointer go at once, as for a film
    // started with nobody at the computer.
    void start(bool hidden = false);
    // Shows the controls and the pointer for good.
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake(bool pointer);
    void hideIfIdle();
    void hide();

    QWidget* m_window;
    QWidget* m_surface;
    QWidget* m_controls;
    // Runs out when the controls are looked at for hiding; a child, named
    // "idle".
    QTimer m_idle{this};
    QPointF m_pointer;
    bool m_active = false;
};
