#include "Clock.h"

// Qt reads the zone again at each conversion, so a change of the system's
// time zone shows at the next reading.
QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::msecsSinceEpoch() const { return QDateTime::currentMSecsSinceEpoch(); }

namespace {
const SystemClock systemClock;
const Clock* current = &systemClock;
}

const Clock& localClock() { return *current; }

void setClock(const Clock* replacement) { current = replacement ? replacement : &systemClock; }
