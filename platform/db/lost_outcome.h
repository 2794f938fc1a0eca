#pragma once

#include "platform/core/runtime_error.h"

#include <QString>

#include <functional>
#include <utility>

// The one answer of every save to a change whose outcome was lost: the
// COMMIT (or a change outside a transaction) went to the server and the
// connection went before its answer came (errors::OutcomeUnknown), so the
// server may have kept it or not.
namespace db {

class Recordset;

// Given the error a save raised: any other error is raised again as it is.
// For a lost outcome, stored looks up whether what the save stores is in
// the database (its statements open the session again): true, and the save
// is done, so this returns; false raises errors::OutcomeUnknown saying it
// was not stored and may be saved again; a lookup that fails as well
// raises errors::OutcomeUnknown saying that whether it was stored is not
// known, and to look what (the record's word: "visit", "entry") up first.
void LookUpLostOutcome(const core::RuntimeError &error, const std::function<bool()> &stored, const QString &what);

// Runs save, which commits, and answers a lost outcome by the lookup
// stored: the save's result when done, or saved when the lookup found it.
template <class Save, class Result = decltype(std::declval<Save>()())>
Result SavedOrLookedUp(Save save, const std::function<bool()> &stored, const QString &what, Result saved)
{
    try {
        return save();
    } catch (const core::RuntimeError &error) {
        LookUpLostOutcome(error, stored, what);
        return saved;
    }
}

// A recordset's write outside a transaction, its statement's answer lost:
// rs.Update() (of an edit or a new row) or rs.Delete(), answered by the
// lookup stored as LookUpLostOutcome does. When the server kept it, rs takes
// the write as done (Recordset::AcceptLostUpdate, AcceptLostDelete), so the
// save goes on as after a success; otherwise rs is left as the failed write
// left it, for the caller to cancel.
void UpdatedOrLookedUp(Recordset &rs, const std::function<bool()> &stored, const QString &what);
void DeletedOrLookedUp(Recordset &rs, const std::function<bool()> &stored, const QString &what);

} // namespace db
