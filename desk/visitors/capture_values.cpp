/*
 * Converts the capture setup window's texts, check boxes and audio rows to and from plain values.
 * No function keeps state, and unusable text raises a core::RuntimeError. AudioRows and
 * AudioRowFormat depend on the same row order.
 */
#include "desk/visitors/capture_values.h"

#include "platform/core/runtime_error.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

namespace desk::visitors {

namespace {

[[noreturn]] void TypeMismatch()
{
    throw core::RuntimeError(core::errors::TypeMismatch, QStringLiteral("Type mismatch"));
}

} // namespace

int ToLong(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        TypeMismatch();
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        TypeMismatch();
    // "2.5" gives 2 and "3.5" gives 4. The range is checked before the cast, which is undefined
    // for a double outside int: "2147483647.5" rounds to 2147483648 and overflows.
    const double rounded = std::nearbyint(value); // the default rounding: half to even
    if (rounded < double(std::numeric_limits<int>::min()) || rounded > double(std::numeric_limits<int>::max()))
        throw core::RuntimeError(core::errors::Overflow, QStringLiteral("Overflow"));
    return int(rounded);
}

bool ItoB(int value) { return value != 0; }

int BtoI(bool value) { return value ? 1 : 0; }

QStringList AudioRows()
{
    QStringList rows;
    for (const char *rate : {"11.025", "22.050", "44.100"})
        for (const char *format : {"8 Bit, Mono", "8 Bit, Stereo", "16 Bit, Mono", "16 Bit, Stereo"})
            rows << QStringLiteral("%1 Khz, %2").arg(QLatin1String(rate), QLatin1String(format));
    return rows;
}

RowFormat AudioRowFormat(int index, const QString &text)
{
    // Row 6 is binary 110: bit 0 clear gives one channel, bit 1 set gives 16 bits.
    RowFormat format{std::nullopt, (index & 1) ? 2 : 1, (index & 2) ? 16 : 8};
    const qsizetype blank = text.indexOf(u' ');
    if (blank > 0) {
        bool ok = false;
        const double khz = text.left(blank).toDouble(&ok);
        if (!ok)
            TypeMismatch();
        const double samples = std::round(khz * 1000);
        // Written as a negated test so that a NaN is refused as well.
        if (!(std::abs(samples) <= double(std::numeric_limits<int>::max())))
            throw core::RuntimeError(core::errors::Overflow, QStringLiteral("Overflow"));
        format.samplesPerSecond = int(samples);
    }
    return format;
}

} // namespace desk::visitors
