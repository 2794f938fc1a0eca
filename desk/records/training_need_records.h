#pragma once

#include <QDate>

#include <optional>

// The safety training a visit needs, from the category's flag
// (GetCategoryTrainingFlag) and the visitor's latest training line
// (GetSafetyTrainingExpiry).
namespace desk::records {

enum class TrainingNeed { None, Missing, Expired };

// What the visit lacks on `today`: nothing (no training asked, or one valid
// through today), no training line, or a training whose period has ended.
// A latest line without an expiry date counts as ended.
TrainingNeed TrainingNeededFor(bool categoryNeedsTraining, const std::optional<QDate> &expiry, const QDate &today);

} // namespace desk::records
