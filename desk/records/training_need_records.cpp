#include "desk/records/training_need_records.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::records {

bool GetCategoryTrainingFlag(db::Connection &connection, const QString &category)
{
    const core::Value flag = connection.ExecuteScalar(
        QStringLiteral("SELECT TrainingFlag FROM preVisitorCategory WHERE Visitor_Category = ?"), {category});
    return !flag.isNull() && flag.toBool();
}

std::optional<QDate> GetSafetyTrainingExpiry(db::Connection &connection, const QString &idNumber)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT STExpiryDate FROM SafetyTraining WHERE STIdenNo = ? ORDER BY STLineNo DESC LIMIT 1"),
            {idNumber}, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    const core::Value expiry = rs.Field(0);
    return expiry.isNull() ? QDate() : expiry.toDate();
}

TrainingNeed TrainingNeededFor(bool categoryNeedsTraining, const std::optional<QDate> &expiry, const QDate &today)
{
    if (!categoryNeedsTraining)
        return TrainingNeed::None;
    if (!expiry)
        return TrainingNeed::Missing;
    return expiry->isValid() && today <= *expiry ? TrainingNeed::None : TrainingNeed::Expired;
}

} // namespace desk::records
