/*
 * Reads and replaces the stored settings of the card reader. A replace writes one row and, if its
 * outcome is lost, looks for that row with the same parameters it was written with, so the two
 * cannot drift apart.
 */
#include "desk/records/device_setup_records.h"

#include "desk/base/own_transaction.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/fieldtype.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"

namespace desk::records {

namespace {
const QString DeviceType = QStringLiteral("Quendel(PLV22K)");
}

std::optional<DeviceSetting> ReadDeviceSetup(db::Connection &connection)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT DeviceActivation, COMPort, ShowICFoto FROM preDeviceSetup"), {}, connection,
            db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    // Only the first row is used; ReplaceDeviceSetup leaves just one.
    if (rs.Eof())
        return std::nullopt;
    DeviceSetting setting;
    setting.active = rs.Field(QStringLiteral("DeviceActivation")).ToBool();
    setting.port = core::Trim(rs.Field(QStringLiteral("COMPort")).ToString());
    setting.showPhoto = rs.Field(QStringLiteral("ShowICFoto")).ToBool();
    return setting;
}

void ReplaceDeviceSetup(db::Connection &connection, const DeviceSetting &setting)
{
    // The order serves both the INSERT and the lookup: type, activation, port, photo. A reader
    // that is off gives false, Null and false, whatever port and photo the setting holds.
    const db::Params row{DeviceType, setting.active, setting.active ? core::Value(setting.port) : core::Value(),
                         setting.active && setting.showPhoto};
    const auto replace = [&] {
        OwnTransaction transaction(connection);
        // Both statements need the same transaction: a failure after the delete alone would leave
        // the table empty.
        connection.Execute(QStringLiteral("DELETE FROM preDeviceSetup"));
        connection.Execute(QStringLiteral("INSERT INTO preDeviceSetup (DeviceType, DeviceActivation, COMPort, "
                                          "ShowICFoto) VALUES (?, ?, ?, ?)"),
                           row);
        transaction.Commit();
        return true;
    };
    // A replace whose outcome was lost is looked up: the one row, as given.
    const auto stored = [&] {
        const db::Dialect &d = connection.dialect();
        // A plain = never matches Null, so the port of a reader that is off needs SameAs. The
        // second count makes sure that the old rows are gone too.
        return connection
                       .ExecuteScalar(
                           QStringLiteral("SELECT count(*) FROM preDeviceSetup WHERE ") +
                               d.SameAs(QStringLiteral("DeviceType"), db::FieldType::Text) + QStringLiteral(" AND ") +
                               d.SameAs(QStringLiteral("DeviceActivation"), db::FieldType::YesNo) +
                               QStringLiteral(" AND ") + d.SameAs(QStringLiteral("COMPort"), db::FieldType::Text) +
                               QStringLiteral(" AND ") + d.SameAs(QStringLiteral("ShowICFoto"), db::FieldType::YesNo),
                           row)
                       .ToLong() == 1 &&
               connection.ExecuteScalar(QStringLiteral("SELECT count(*) FROM preDeviceSetup")).ToLong() == 1;
    };
    db::SavedOrLookedUp(replace, stored, QStringLiteral("device setup"), true);
}

} // namespace desk::records
