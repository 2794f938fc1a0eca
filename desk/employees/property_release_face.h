#pragma once

#include <QString>

namespace desk {

// "Property Release" opened for an employee as the requester: the break
// windows set the number before the modal show.
class PropertyReleaseEmployeeFace {
public:
    virtual ~PropertyReleaseEmployeeFace() = default;
    virtual void SetEmployeeNumber(const QString &number) = 0;
};

// The catalog name of the property release window.
inline const QString PropertyReleaseWindow = QStringLiteral("frmPropertyReleaseOut");

} // namespace desk
