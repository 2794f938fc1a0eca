#pragma once

// What the registration tests build again and again: a visit's values and
// the lines an item window hands back.

#include "desk/records/visit_values.h"

#include "platform/db/recordset.h"

#include <QString>

#include <initializer_list>

namespace desk::testing {

records::VisitValues Visit(const QString &id, const QString &badge);

// A held line: its declaration (0 for a line not stored yet) and number.
struct HeldLine {
    double declaration;
    int lineNo;
    QString description;
};

// The lines as the item window returns them, in this order.
void MakeHeldLines(db::Recordset &lines, std::initializer_list<HeldLine> held);

} // namespace desk::testing
