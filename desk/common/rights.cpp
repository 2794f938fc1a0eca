/*
 * Decides whether a user may start an edit or a delete by reading the account's right from the
 * database at the moment of asking.
 */
#include "desk/common/rights.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"
#include "desk/records/account_records.h"

namespace desk {

namespace {

// An error while reading counts as no right, so MayStartEntry then shows its refusal as well.
bool ReadRight(records::AccountRight right, const QString &userId)
{
    return Trapped(false, [&] { return records::HasRight(DbConnection(), userId, right); });
}

} // namespace

bool CanModify(const QString &userId) { return ReadRight(records::AccountRight::Modify, userId); }

bool CanDelete(const QString &userId) { return ReadRight(records::AccountRight::Delete, userId); }

bool MayStartEntry(RecordMode mode, const QString &userId)
{
    // The mode is tested first, so other modes cause no database read.
    if (mode == RecordMode::Edit && !CanModify(userId)) {
        Warn(QStringLiteral("User is not allowed to perform Edit task."));
        return false;
    }
    if (mode == RecordMode::Del && !CanDelete(userId)) {
        Warn(QStringLiteral("User is not allowed to perform Delete task."));
        return false;
    }
    return true;
}

} // namespace desk
