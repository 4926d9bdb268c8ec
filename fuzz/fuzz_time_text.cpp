// Any text in, an integer in range out, never a crash.

#include "support/TimeText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes pick a range, as wide as the fields' and wider.
    const int minimum = int(int8_t(data[0])) * 1000;
    const int maximum = minimum + int(data[1]) * 37;
    const char* text = reinterpret_cast<const char*>(data + 2);
    const size_t length = size - 2;
    for (const QString& s : {QString::fromUtf8(text, qsizetype(length)), QString::fromLatin1(text, qsizetype(length)),
                             QString(reinterpret_cast<const QChar*>(text), qsizetype(length / 2))}) {
        const int v = readClampedInteger(s, minimum, maximum);
        if (v < minimum || v > maximum)
            std::abort();
        // A plain decimal number in range reads as itself.
        bool ok = false;
        const int exact = s.toInt(&ok);
        if (ok && exact >= minimum && exact <= maximum && v != exact)
            std::abort();
    }
    return 0;
}
