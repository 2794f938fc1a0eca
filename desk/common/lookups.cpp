#include "desk/common/lookups.h"

#include "desk/base/handler_trap.h"
#include "desk/base/own_transaction.h"
#include "desk/base/session.h"

#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/forms/msgbox.h"

#include <QRegularExpression>

namespace desk {

namespace {

const QString &Identifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw core::RuntimeError(core::errors::InvalidProcedureCall, "Invalid procedure call or argument");
    return name;
}

bool AnyRow(const QString &sql, const db::Params &params)
{
    return !DbConnection().ExecuteScalar(sql, params).isNull();
}

} // namespace

qint64 CountQueryRows(const QString &sql, const db::Params &params)
{
    db::Recordset rs;
    rs.Open(sql, params, DbConnection(), db::CursorType::Static, db::LockType::ReadOnly);
    return rs.RecordCount();
}

bool VisitorCategoryExists(const QString &category)
{
    return AnyRow(QStringLiteral("SELECT 1 FROM preVisitorCategory WHERE Visitor_Category = ?"), {category});
}

bool RecordExists(const core::Value &value, const QString &table, const QString &column)
{
    return Trapped(false, [&] {
        return AnyRow(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(Identifier(table), Identifier(column)),
                      {value.toString()});
    });
}

bool DistinctValueExists(const QString &table, const QString &column, const QString &value)
{
    return RecordExists(value, table, column);
}

bool ShowIcPhotoEnabled()
{
    return Trapped(false, [] {
        const core::Value flag = DbConnection().ExecuteScalar(QStringLiteral("SELECT ShowICFoto FROM preDeviceSetup"));
        return !flag.isNull() && flag.toBool();
    });
}

void DeletePendingItemDeclaration(const core::Value &idNumber)
{
    Trapped(0, [&] {
        db::Connection &connection = DbConnection();
        const core::Value id = connection.ExecuteScalar(
            QStringLiteral("SELECT IDId FROM ItemDeclaration_Master WHERE FlagOut = 0 AND IDNo = ?"), {idNumber});
        if (id.isNull())
            return 0;
        // A half-done removal would leave item lines without their declaration.
        OwnTransaction transaction(connection);
        connection.Execute(QStringLiteral("DELETE FROM ItemDeclaration_Master WHERE IDId = ?"), {id.toLong()});
        connection.Execute(QStringLiteral("DELETE FROM ItemDeclaration_Details WHERE IDId = ?"), {id.toLong()});
        transaction.Commit();
        return 0;
    });
}

} // namespace desk
