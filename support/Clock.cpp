#include "Clock.h"

#include <ctime>

QDateTime SystemClock::now() const
{
    // Rereads the zone, so a change of the system time zone shows at once.
    tzset();
    return QDateTime::currentDateTime();
}

namespace {
const SystemClock systemClock;
const Clock* current = &systemClock;
}

const Clock& localClock() { return *current; }

void setClock(const Clock* replacement) { current = replacement ? replacement : &systemClock; }
