#pragma once

// The overstay report "Triggering": the visitors still on site from an
// earlier day, shown after every login.

#include "platform/report/design.h"

#include <QDate>

class QWidget;

namespace db {
class Connection;
class Recordset;
}

namespace desk {

// The report design with its seven detail bindings set.
report::Design TriggeringDesign();

// Opens the visits on site joined with their visitors, in identity-number
// order, filtered to those checked in before today.
void OpenOverstay(db::Recordset &rs, db::Connection &connection, const QDate &today);

// Shows the report over rs modally, owned by owner.
void ShowOverstay(const db::Recordset &rs, QWidget *owner);

} // namespace desk
