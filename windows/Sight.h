#pragma once

#include "Floor.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

// Whether anyone can see a window: shown, not minimised and, on X11, not
// wholly under other windows. A compositing desktop draws every window
// off screen, so there a covered one still counts as seen.
class Sight : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit Sight(QWidget* window);
    ~Sight() override;

    bool isSeen() const { return m_seen; }

signals:
    void seenChanged(bool seen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void askForVisibility();
    void update();

    QWidget* m_window;
    bool m_covered = false;
    bool m_seen = false;
};
