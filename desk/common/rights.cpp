#include "desk/common/rights.h"

#include "desk/base/handler_trap.h"
#include "desk/base/session.h"
#include "desk/common/prompts.h"

#include "platform/core/runtime_error.h"
#include "platform/db/recordset.h"
#include "platform/forms/msgbox.h"

namespace desk {

namespace {

// column is one of the program's own constants, never input.
bool ReadRight(const char *column, const QString &userId)
{
    return Trapped(false, [&] {
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT %1 FROM Passwords WHERE user_id = ?").arg(QLatin1String(column)), {userId},
                DbConnection(), db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        return !rs.Eof() && rs.Field(0).toBool();
    });
}

} // namespace

bool CanModify(const QString &userId) { return ReadRight("usrModify", userId); }

bool CanDelete(const QString &userId) { return ReadRight("usrDelete", userId); }

bool MayStartEntry(RecordMode mode, const QString &userId)
{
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
