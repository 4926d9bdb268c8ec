#include "TimeText.h"

#include <algorithm>

namespace {

// A sign and digits only: a number, however long.
bool isDecimal(const QString& t)
{
    const qsizetype from = !t.isEmpty() && (t.front() == u'+' || t.front() == u'-') ? 1 : 0;
    return t.size() > from && std::all_of(t.begin() + from, t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

int readClampedInteger(const QString& text, int minimum, int maximum)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok, 10);
    if (ok)
        return int(std::clamp<qlonglong>(n, minimum, maximum));
    // Too long for any integer is still far out of range on its side, so
    // it clamps like any other number.
    if (isDecimal(t))
        return t.front() == u'-' ? minimum : maximum;
    return minimum;
}
