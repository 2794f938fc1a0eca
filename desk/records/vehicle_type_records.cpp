/*
 * Reads and changes the rows of preVehicleType, one statement a function. The lookups trim what
 * they return, while the browsing recordset shows the columns as stored. The three writes share
 * one pattern: db::SavedOrLookedUp gets the statement and a second function that asks the table
 * whether the change is there, for use when the outcome was lost.
 */
#include "desk/records/vehicle_type_records.h"

#include "desk/base/text_column.h"
#include "desk/records/stored_row.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"

namespace desk::records {

namespace {

const QString TypeWord = QStringLiteral("vehicle type");

// Whether the type's row holds the description (a lost save's look-up).
bool TypeHolds(db::Connection &connection, const QString &code, const QString &description)
{
    // Code and description must both match. If an update of CAR to "Estate car" was lost and the
    // row still says "Saloon car", the code alone would wrongly count as saved.
    return RowHolds(connection, QStringLiteral("preVehicleType"),
                    {{QStringLiteral("VehicleType"), db::FieldType::Text, code},
                     {QStringLiteral("VehicleDesc"), db::FieldType::Text, description}});
}

} // namespace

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
    // The code is compared as given, without trimming; only the answer is trimmed, so a row stored
    // as "VAN " comes back as "VAN".
    rs.Open(QStringLiteral("SELECT VehicleType, VehicleDesc FROM preVehicleType WHERE VehicleType = ?"), {code},
            connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (rs.Eof())
        return std::nullopt;
    // Fields are read by position, so the order of the columns in the SELECT must stay code, then
    // description.
    return VehicleType{core::Trim(rs.Field(0).ToString()), core::Trim(rs.Field(1).ToString())};
}

// Each save is a single change: one whose outcome was lost is looked up
// (db::SavedOrLookedUp), done when the server kept it.
void AddVehicleType(db::Connection &connection, const QString &code, const QString &description)
{
    db::SavedOrLookedUp(
        [&] {
            connection.Execute(QStringLiteral("INSERT INTO preVehicleType (VehicleType, VehicleDesc) VALUES (?, ?)"),
                               {code, description});
            return true;
        },
        [&] { return TypeHolds(connection, code, description); }, TypeWord, true);
}

void UpdateVehicleType(db::Connection &connection, const QString &code, const QString &description)
{
    db::SavedOrLookedUp(
        [&] {
            // The values follow the order of the placeholders, description first, the reverse of
            // the function's parameters. The number of rows changed is not looked at, so a code
            // without a row also ends as saved.
            connection.Execute(QStringLiteral("UPDATE preVehicleType SET VehicleDesc = ? WHERE VehicleType = ?"),
                               {description, code});
            return true;
        },
        [&] { return TypeHolds(connection, code, description); }, TypeWord, true);
}

// The proof of a lost delete is that the code is no longer found. Deleting a code that has no row
// therefore counts as done.
void DeleteVehicleType(db::Connection &connection, const QString &code)
{
    db::SavedOrLookedUp(
        [&] {
            connection.Execute(QStringLiteral("DELETE FROM preVehicleType WHERE VehicleType = ?"), {code});
            return true;
        },
        [&] { return !FindVehicleType(connection, code); }, TypeWord, true);
}

} // namespace desk::records
