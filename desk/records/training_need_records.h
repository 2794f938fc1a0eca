#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

// What the desk reads of the safety-training records. Both raise what the
// connection raises.
namespace desk::records {

// Whether visitors of the category need a valid safety training; false for
// an unknown category or a Null flag.
bool GetCategoryTrainingFlag(db::Connection &connection, const QString &category);

// Whether the visitor has a training line and, when it has, the expiry of
// the line with the highest line number (not the latest expiry). A line
// without an expiry date gives an invalid date.
std::optional<QDate> GetSafetyTrainingExpiry(db::Connection &connection, const QString &idNumber);

enum class TrainingNeed { None, Missing, Expired };

// What the visit lacks on `today`: nothing (no training asked, or one valid
// through today), no training line, or a training whose period has ended.
// A latest line without an expiry date counts as ended.
TrainingNeed TrainingNeededFor(bool categoryNeedsTraining, const std::optional<QDate> &expiry, const QDate &today);

} // namespace desk::records
