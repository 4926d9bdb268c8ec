#include "TimeText.h"

#include <algorithm>
#include <limits>

int readClampedInteger(const QString& text, int minimum, int maximum)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok, 10);
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return minimum;
    return int(std::clamp<qlonglong>(n, minimum, maximum));
}
