/*
 * Learns of clock changes from a kernel timer that is armed to be cancelled by them. The notifier
 * calls read() when the descriptor turns ready, and read() arms the timer again before it emits
 * clockSet(). If the constructor cannot create or arm the timer, m_fd stays -1 and there is no
 * notifier.
 */
#include "ClockWatch.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>

#include <cerrno>
#include <cstdint>
#include <unistd.h>

ClockWatch::ClockWatch(QObject* parent) : QObject(parent)
{
    m_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0)
        return;
    if (!arm()) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ClockWatch::read);
}

ClockWatch::~ClockWatch()
{
    // The notifier goes first, so it does not watch a descriptor number already closed.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ClockWatch::arm()
{
    // A time that never comes, set so that any setting of the clock
    // cancels it: the descriptor then reads as ready.
    itimerspec never{};
    never.it_value.tv_sec = time_t(1) << 40;
    return timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

void ClockWatch::read()
{
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    const bool set = got < 0 && errno == ECANCELED;
    if (got < 0 && errno == EAGAIN)
        return;
    if (!arm()) {
        m_notifier->setEnabled(false);
        return;
    }
    if (set)
        emit clockSet();
}
