#include "desk/records/device_setup_records.h"

#include "desk/base/own_transaction.h"

#include "platform/core/text.h"
#include "platform/db/connection.h"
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
    OwnTransaction transaction(connection);
    connection.Execute(QStringLiteral("DELETE FROM preDeviceSetup"));
    connection.Execute(QStringLiteral("INSERT INTO preDeviceSetup (DeviceType, DeviceActivation, COMPort, ShowICFoto) "
                                      "VALUES (?, ?, ?, ?)"),
                       {DeviceType, setting.active, setting.active ? core::Value(setting.port) : core::Value(),
                        setting.active && setting.showPhoto});
    transaction.Commit();
}

} // namespace desk::records
