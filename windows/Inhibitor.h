#pragma once

#include "Floor.h"

#include <QObject>

#include <memory>

class QWindow;

// Keeps the desktop from blanking the screen over a playing film, and the
// machine from idle sleep while a time is armed; wakes the screen when a
// film is due.
//
// Each hold is asked of the first of these that is there:
//   screen saver: the desktop portal's Inhibit (the idle flag) on the session
//                 bus; else the session's org.freedesktop.ScreenSaver
//                 service; else the X server's own screen saver, suspended
//                 on Qt's X connection.
//   sleep:        the desktop portal's Inhibit (the suspend and idle flags);
//                 else logind's "idle" inhibitor on the system bus (a suspend the
//                 user asks for still works).
//
// A service counts as there only while it runs: none is started by D-Bus
// activation. Every D-Bus call is asynchronous with a short timeout, so
// nothing here blocks the GUI; a hold is in place a moment after it is asked
// for (changed() says when). When no way is there, nothing is held: that is
// not an error the user sees.
//
// Holding twice holds once; releasing what is not held does nothing; asking
// and releasing before the first answer came back leaves nothing held. The
// destructor releases everything, also a hold whose answer is still on its
// way (it is given back when the answer arrives). Nothing here throws.
class Inhibitor : public QObject {
    Q_OBJECT
public:
    explicit Inhibitor(QObject* parent = nullptr);
    ~Inhibitor() override;

    // On while a film plays, off on pause, stop, end and close. window is
    // the film's top-level window, named to the portal; it may be null.
    void holdScreenSaver(bool on, QWindow* window = nullptr);
    // On while a time is armed, off once it no longer is.
    void holdSleep(bool on);
    // Wakes a blanked or sleeping screen as a touch of the keys would: the
    // X server's saver and DPMS, and the desktop's screen saver service.
    // Done from the event loop, after the caller's work. A locked session
    // stays locked.
    void wakeScreen();

signals:
    // A hold was put in place or given back, or asking ended with nothing.
    void changed();

private:
    struct Hold;
    std::shared_ptr<Hold> m_screenSaver;
    std::shared_ptr<Hold> m_sleep;
};
