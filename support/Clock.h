#pragma once

#include <QDateTime>

// The local date and time. The program reads it through localClock(), so tests
// and benchmarks can put a clock of their own in its place.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The same instant as milliseconds since 1970 UTC, for a reading many
    // times a second.
    virtual qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 msecsSinceEpoch() const override;
};

const Clock& localClock();
// Replaces the program's clock; nullptr puts the system clock back.
void setClock(const Clock* replacement);

