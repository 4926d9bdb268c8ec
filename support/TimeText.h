#pragma once

#include <QString>

// The time fields' reading rule: a decimal integer with an optional sign,
// blanks around it allowed, clamped into [minimum, maximum], however many
// digits it has. Any other text reads as the minimum.
int readClampedInteger(const QString& text, int minimum, int maximum);
