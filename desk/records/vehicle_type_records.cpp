#include "desk/records/vehicle_type_records.h"

#include "desk/base/text_column.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::records {

void OpenVehicleTypeRows(db::Recordset &rs, db::Connection &connection)
{
    rs.Open(QStringLiteral("SELECT * FROM preVehicleType ORDER BY VehicleType"), connection, db::CursorType::Static,
            db::LockType::ReadOnly);
}

QStringList VehicleTypes(db::Connection &connection)
{
    return TrimmedTextColumn(connection, QStringLiteral("SELECT VehicleType FROM preVehicleType ORDER BY VehicleType"));
}

std::optional<VehicleType> FindVehicleType(db::Connection &connection, const QString &code)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT VehicleType, VehicleDesc FROM preVehicleType WHERE VehicleType = ?"), {code},
            connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    return VehicleType{core::Trim(rs.Field(0).ToString()), core::Trim(rs.Field(1).ToString())};
}

void AddVehicleType(db::Connection &connection, const QString &code, const QString &description)
{
    connection.Execute(QStringLiteral("INSERT INTO preVehicleType (VehicleType, VehicleDesc) VALUES (?, ?)"),
                       {code, description});
}

void UpdateVehicleType(db::Connection &connection, const QString &code, const QString &description)
{
    connection.Execute(QStringLiteral("UPDATE preVehicleType SET VehicleDesc = ? WHERE VehicleType = ?"),
                       {description, code});
}

void DeleteVehicleType(db::Connection &connection, const QString &code)
{
    connection.Execute(QStringLiteral("DELETE FROM preVehicleType WHERE VehicleType = ?"), {code});
}

} // namespace desk::records
