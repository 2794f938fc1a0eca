#pragma once

// The card reader settings row (preDeviceSetup): whether the reader is in
// use, its port and whether the card's photo is shown after a read.

#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace desk::records {

struct DeviceSetting {
    bool active = false;
    QString port; // trimmed; empty when the reader is off
    bool showPhoto = false;
};

// The stored row; nullopt when the table has none. Raises core::RuntimeError.
std::optional<DeviceSetting> ReadDeviceSetup(db::Connection &connection);

// Replaces the table's rows by one row of the setting, in one transaction,
// so that a failure keeps the old row. A reader that is off keeps no port and
// shows no photo. Raises core::RuntimeError.
void ReplaceDeviceSetup(db::Connection &connection, const DeviceSetting &setting);

} // namespace desk::records
