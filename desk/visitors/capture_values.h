#pragma once

// How the capture setup window turns its fields into the capture control's
// values: numbers as the desk's run time converts text to a 32-bit integer,
// check boxes to and from Booleans, and the audio rows into a format.

#include <QString>

#include <optional>

namespace desk::visitors {

// The text as a 32-bit signed integer: surrounding blanks ignored, an
// optional sign, digits with at most one decimal point, rounded half to
// even. Raises core::RuntimeError 13 "Type mismatch" for anything else (an
// empty text included) and 6 "Overflow" outside the 32-bit range.
int ToLong(const QString &text);

// A check box's value as a Boolean: any non-zero value (checked or greyed).
bool ItoB(int value);
// A Boolean as a check box's value: 1 or 0.
int BtoI(bool value);

// The audio rows of the stream options, in order: "11.025 Khz, 8 Bit,
// Mono", ... twelve in all. Row i codes its format: bit 0 stereo, bit 1
// 16 bits, i / 4 the rate.
QStringList AudioRows();

struct RowFormat {
    std::optional<int> samplesPerSecond; // none: the row's text names no rate
    int channels;
    int bitsPerSample;
};

// The format of row index with text: the rate from the text before its
// first blank ("22.050" gives 22050) when that blank is not the first
// character, the channels and bits from the index.
RowFormat AudioRowFormat(int index, const QString &text);

} // namespace desk::visitors
