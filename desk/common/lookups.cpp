/*
 * Answers small questions about the session's database and deletes pending declarations. Most
 * functions hand the work to the records layer and trap its errors, so callers get a plain
 * default.
 */
#include "desk/common/lookups.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/records/declaration_records.h"
#include "desk/records/device_setup_records.h"
#include "desk/records/named_table_records.h"
#include "desk/records/visitor_category_records.h"

#include "platform/db/recordset.h"

namespace desk {

// No trap here: an error reaches the caller.
qint64 CountQueryRows(const QString &sql, const db::Params &params)
{
    db::Recordset rs;
    rs.Open(sql, params, DbConnection(), db::CursorType::Static, db::LockType::ReadOnly);
    return rs.RecordCount();
}

bool VisitorCategoryExists(const QString &category) { return records::CategoryExists(DbConnection(), category); }

bool RecordExists(const core::Value &value, const QString &table, const QString &column)
{
    // False means either no such value or a failed lookup, the latter after the error box.
    return Trapped(false, [&] { return records::ColumnHolds(DbConnection(), table, column, value.ToString()); });
}

bool DistinctValueExists(const QString &table, const QString &column, const QString &value)
{
    return RecordExists(value, table, column);
}

bool ShowIcPhotoEnabled()
{
    return Trapped(false, [] {
        const std::optional<records::DeviceSetting> setting = records::ReadDeviceSetup(DbConnection());
        // No setup record counts as off.
        return setting && setting->showPhoto;
    });
}

void DeletePendingItemDeclaration(const core::Value &idNumber)
{
    // The trap's answer is dropped, so the caller does not learn of a failure.
    Trapped([&] {
        // A Null number names no declaration.
        if (!idNumber.IsNull())
            records::DeletePendingDeclaration(DbConnection(), idNumber.ToString());
    });
}

} // namespace desk
