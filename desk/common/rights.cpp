#include "rights.h"

#include "common/session.h"

#include "core/runtime_error.h"
#include "db/recordset.h"
#include "forms/msgbox.h"

namespace desk {

namespace {

// column is one of the program's own constants, never input.
bool ReadRight(const char *column, const QString &userId)
{
    try {
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT %1 FROM Passwords WHERE user_id = ?").arg(QLatin1String(column)), {userId},
                DbConnection(), db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        return !rs.Eof() && rs.Field(0).toBool();
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
        return false;
    }
}

} // namespace

bool CanModify(const QString &userId) { return ReadRight("usrModify", userId); }

bool CanDelete(const QString &userId) { return ReadRight("usrDelete", userId); }

} // namespace desk
