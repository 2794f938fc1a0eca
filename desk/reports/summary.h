#pragma once

// The summary's counts: the visits of a range of days by the time of day at
// which they happened, in six bands of four hours.

#include <QString>
#include <QTime>
#include <array>

namespace db {
class Recordset;
}

namespace desk::reports {

inline constexpr int BandCount = 6;

struct Band {
    QString text;      // as printed: "00:01  until 04:00"
    QString openLabel; // the label of the open visits' count
    QString doneLabel; // the label of the finished visits' count
};

// The bands in the order they are printed.
const std::array<Band, BandCount> &Bands();

// The band a time of day falls in, by its hour and minute (seconds
// dropped): 00:01 to 04:00 is band 0, 04:01 to 08:00 band 1, ..., 20:01 to
// 00:00 band 5; both printed limits belong to their band.
int BandOf(const QTime &time);

struct SummaryCounts {
    std::array<int, BandCount> open{};
    std::array<int, BandCount> done{};
    int OpenTotal() const;
    int DoneTotal() const;
    int Total() const;
};

// Adds 1 to its band for each row of rs, by the time in column `timeColumn`.
// A row without a time raises InvalidUseOfNull; a count past the 32-bit
// range raises Overflow.
void CountBands(const db::Recordset &rs, const QString &timeColumn, std::array<int, BandCount> &counts);

} // namespace desk::reports
