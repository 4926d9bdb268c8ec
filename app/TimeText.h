#pragma once

#include <QString>

// The time fields' reading rule: a decimal integer with an optional sign,
// blanks around it allowed, clamped into [minimum, maximum]. Any other
// text, or a number beyond 32 bits, reads as the minimum.
int readClampedInteger(const QString& text, int minimum, int maximum);
