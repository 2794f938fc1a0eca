#pragma once

// The vehicle types (preVehicleType): a code and its description. Every
// statement on the table lives here. Errors pass to the caller as
// core::RuntimeError.

#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
class Recordset;
}

namespace desk::records {

struct VehicleType {
    QString code, description; // trimmed
};

// Opens rs on every column of every type, by code, for browsing.
void OpenVehicleTypeRows(db::Recordset &rs, db::Connection &connection);

// The vehicle types' codes, trimmed, in order.
QStringList VehicleTypes(db::Connection &connection);

// The type stored under code.
std::optional<VehicleType> FindVehicleType(db::Connection &connection, const QString &code);

// A new type; the key refuses a code that is already stored.
void AddVehicleType(db::Connection &connection, const QString &code, const QString &description);
// The description of the type under code.
void UpdateVehicleType(db::Connection &connection, const QString &code, const QString &description);
void DeleteVehicleType(db::Connection &connection, const QString &code);

} // namespace desk::records
