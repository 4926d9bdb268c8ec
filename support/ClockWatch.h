#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when the system's wall clock is set: by hand, by a time service, or
// on waking from sleep. A timer that waits by the steady clock for a time of
// day would not know that the time of day moved under it.
class ClockWatch : public QObject {
    Q_OBJECT
public:
    explicit ClockWatch(QObject* parent = nullptr);
    ~ClockWatch() override;

signals:
    void clockSet();

private:
    bool arm();
    void read();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
