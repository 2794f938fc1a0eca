/*
 * Builds sample records in which only the values that tell one case from another come from the
 * caller. The other values are fixed, so expectations can name them directly. The held lines go
 * into a recordset defined field by field in memory, without a query.
 */
#include "desk/registration/registration_test_support.h"

namespace desk::testing {

records::VisitValues Visit(const QString &id, const QString &badge)
{
    records::VisitValues v;
    v.idNumber = id;
    v.name = QStringLiteral("Tan Ah Kow");
    v.company = QStringLiteral("Acme Works");
    // The surrounding blanks are part of the value, so a comparison must allow for them.
    v.contact = QStringLiteral(" 555-0101 ");
    v.purpose = QStringLiteral("Meeting");
    v.person = QStringLiteral("Host");
    v.carNo = QString();
    v.category = QStringLiteral("VISITOR");
    v.department = QStringLiteral("ADM");
    v.badge = badge;
    v.dateIn = QStringLiteral("05 Mar 2026");
    v.timeIn = QTime(14, 30);
    v.keyedBy = QStringLiteral("ADMIN");
    return v;
}

// Expects a recordset not yet opened, as the fields are appended before Open.
void MakeHeldLines(db::Recordset &lines, std::initializer_list<HeldLine> held)
{
    lines.AppendField(QStringLiteral("LineNo"), db::FieldType::Long);
    lines.AppendField(QStringLiteral("Model"), db::FieldType::Text);
    lines.AppendField(QStringLiteral("Description"), db::FieldType::Text);
    lines.AppendField(QStringLiteral("Qty"), db::FieldType::Long);
    lines.AppendField(QStringLiteral("Remarks"), db::FieldType::Text);
    lines.AppendField(QStringLiteral("IDId"), db::FieldType::Double);
    lines.Open();
    for (const HeldLine &l : held) {
        lines.AddNew();
        lines.SetField(QStringLiteral("LineNo"), l.lineNo);
        lines.SetField(QStringLiteral("Model"), QStringLiteral("M-%1").arg(l.lineNo));
        lines.SetField(QStringLiteral("Description"), l.description);
        lines.SetField(QStringLiteral("Qty"), 1);
        lines.SetField(QStringLiteral("Remarks"), QStringLiteral("ok"));
        lines.SetField(QStringLiteral("IDId"), l.declaration);
        lines.Update();
    }
    // Adding rows leaves the last one current; with no rows there is no first one to move to.
    if (held.size() != 0)
        lines.MoveFirst();
}

} // namespace desk::testing
