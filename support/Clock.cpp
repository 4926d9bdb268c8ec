#include "Clock.h"

#include <ctime>

QDateTime SystemClock::now() const
{
    // Rereads the zone, so a change of the system time zone shows at once;
    // localtime_r then works from what tzset read. The reading keeps that
    // offset from UTC, so its date, time and arithmetic read no zone again.
    tzset();
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    const time_t secs = time_t(msecs / 1000);
    tm local{};
    if (!localtime_r(&secs, &local))
        return QDateTime::currentDateTime();
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, int(local.tm_gmtoff));
}

qint64 SystemClock::msecsSinceEpoch() const { return QDateTime::currentMSecsSinceEpoch(); }

namespace {
const SystemClock systemClock;
const Clock* current = &systemClock;
}

const Clock& localClock() { return *current; }

void setClock(const Clock* replacement) { current = replacement ? replacement : &systemClock; }
