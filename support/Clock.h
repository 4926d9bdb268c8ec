#pragma once

#include <QDateTime>

// The local date and time. The program reads it through localClock(), so tests
// and benchmarks can put a clock of their own in its place. The system clock's
// reading carries the zone's offset from UTC at that instant (Qt::OffsetFromUTC):
// its date and time cost no look-up of the zone, and its arithmetic keeps that
// offset; toLocalTime() gives the zone's own offset at a later instant.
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

