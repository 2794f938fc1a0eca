/*
 * Settles a write whose answer never came by asking the database whether it was kept. The two
 * recordset wrappers run the write, hand an error to LookUpLostOutcome and, when that returns
 * instead of raising, have the recordset take the write as done.
 */
#include "platform/db/lost_outcome.h"

#include "platform/db/errors.h"
#include "platform/db/recordset.h"

#include "platform/core/runtime_error.h"

namespace db {

void LookUpLostOutcome(const core::RuntimeError &error, const std::function<bool()> &stored, const QString &what)
{
    if (error.Number() != errors::OutcomeUnknown)
        throw error;
    bool kept = false;
    try {
        kept = stored();
    } catch (const core::RuntimeError &) {
        throw core::RuntimeError(
            errors::OutcomeUnknown,
            QStringLiteral("The connection to the database was lost while the save was being stored, and it could "
                           "not be looked up: whether it was stored is not known. Look the %1 up before you save it "
                           "again.")
                .arg(what));
    }
    // Raised outside the try block, since the handler above would otherwise turn a clear "not
    // stored" into "not known".
    if (!kept)
        throw core::RuntimeError(errors::OutcomeUnknown,
                                 QStringLiteral("The connection to the database was lost while the save was being "
                                                "stored, and it was not stored. Save it again."));
}

void UpdatedOrLookedUp(Recordset &rs, const std::function<bool()> &stored, const QString &what)
{
    try {
        rs.Update();
    } catch (const core::RuntimeError &error) {
        LookUpLostOutcome(error, stored, what);
        // Needs the edit still pending, which holds because Update keeps it when its write raises;
        // stored can read the written values from it too.
        rs.AcceptLostUpdate();
    }
}

void DeletedOrLookedUp(Recordset &rs, const std::function<bool()> &stored, const QString &what)
{
    try {
        rs.Delete();
    } catch (const core::RuntimeError &error) {
        LookUpLostOutcome(error, stored, what);
        // Delete drops the row only after its statement succeeded, so the row is still current
        // here and can be dropped now.
        rs.AcceptLostDelete();
    }
}

} // namespace db
