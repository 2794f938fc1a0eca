/*
 * Compares plain values with no database access; the flag is tested first, so an expiry is ignored
 * when no training is asked.
 */
#include "desk/records/training_need_records.h"

namespace desk::records {

TrainingNeed TrainingNeededFor(bool categoryNeedsTraining, const std::optional<QDate> &expiry, const QDate &today)
{
    if (!categoryNeedsTraining)
        return TrainingNeed::None;
    if (!expiry)
        return TrainingNeed::Missing;
    return expiry->isValid() && today <= *expiry ? TrainingNeed::None : TrainingNeed::Expired;
}

} // namespace desk::records
