#include "TimeText.h"

#include <algorithm>

int readClampedInteger(const QString& text, int minimum, int maximum)
{
    const QString t = text.trimmed();
    const qsizetype digitsFrom = !t.isEmpty() && (t.front() == u'+' || t.front() == u'-') ? 1 : 0;
    if (t.size() == digitsFrom)
        return minimum;
    for (qsizetype i = digitsFrom; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return minimum;
    // A number too long for any integer is still far out of range on its
    // side, so it clamps like any other.
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok, 10);
    if (!ok)
        return t.front() == u'-' ? minimum : maximum;
    return int(std::clamp<qlonglong>(n, minimum, maximum));
}
