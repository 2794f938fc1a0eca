/*
 * Counts visits into four-hour bands and adds the counts up, checking every addition for overflow.
 * CountBands reads a time from each row and BandOf turns it into an index. That index picks the
 * count and also stands for the entry of Bands with the matching labels, so the order of the table
 * and the arithmetic of BandOf have to change together.
 */
#include "desk/reports/summary.h"

#include "platform/core/runtime_error.h"
#include "platform/db/recordset.h"

#include <limits>
#include <numeric>

namespace desk::reports {

namespace {

// Signed overflow is undefined in C++, so the builtin tests the sum instead of looking at a
// wrapped result afterwards.
int CheckedSum(int a, int b)
{
    int sum;
    if (__builtin_add_overflow(a, b, &sum))
        throw core::RuntimeError(core::errors::Overflow, QStringLiteral("Overflow"));
    return sum;
}

int Sum(const std::array<int, BandCount> &counts)
{
    return std::accumulate(counts.begin(), counts.end(), 0, CheckedSum);
}

} // namespace

const std::array<Band, BandCount> &Bands()
{
    static const std::array<Band, BandCount> bands{{
        {QStringLiteral("00:01  until 04:00"), QStringLiteral("txt_countc"), QStringLiteral("txt_countc1")},
        {QStringLiteral("04:01  until 08:00"), QStringLiteral("txt_counta"), QStringLiteral("txt_counta1")},
        {QStringLiteral("08:01  until 12:00"), QStringLiteral("txt_countb"), QStringLiteral("txt_countb1")},
        {QStringLiteral("12:01  until 16:00"), QStringLiteral("txt_countf"), QStringLiteral("txt_countf1")},
        {QStringLiteral("16:01  until 20:00"), QStringLiteral("txt_countd"), QStringLiteral("txt_countd1")},
        {QStringLiteral("20:01  until 00:00"), QStringLiteral("txt_counte"), QStringLiteral("txt_counte1")},
    }};
    return bands;
}

int BandOf(const QTime &time)
{
    // Taking 1 off first keeps the upper limit in its band: 08:00 is minute 480 and 479 / 240 = 1,
    // while 08:01 gives 480 / 240 = 2.
    const int minute = time.hour() * 60 + time.minute();
    // Minute 0 (midnight) closes the last band; 1..240 open the first.
    return minute == 0 ? BandCount - 1 : (minute - 1) / 240;
}

int SummaryCounts::OpenTotal() const { return Sum(open); }

int SummaryCounts::DoneTotal() const { return Sum(done); }

int SummaryCounts::Total() const { return CheckedSum(OpenTotal(), DoneTotal()); }

// Adds to what `counts` already holds, so a fresh count needs an array of zeros.
void CountBands(const db::Recordset &rs, const QString &timeColumn, std::array<int, BandCount> &counts)
{
    const int column = rs.FieldIndex(timeColumn);
    for (qint64 row = 0; row < rs.RecordCount(); ++row) {
        int &count = counts[size_t(BandOf(rs.ValueAt(row, column).ToTime()))];
        count = CheckedSum(count, 1);
    }
}

} // namespace desk::reports
