#pragma once

#include "support/Clock.h"

// The real clock moved by an offset: real timers, a chosen time of day.
class OffsetClock final : public Clock {
public:
    qint64 offsetMsecs = 0;
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(offsetMsecs); }
};
