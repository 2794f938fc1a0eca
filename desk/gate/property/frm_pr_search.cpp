/*
 * Describes the search for property releases with something still to be returned and leaves the
 * working of the dialog to GateSearchDialog. The description names the search fields, the record
 * functions that supply releases, search words and lines, and the columns of both lists.
 */
#include "desk/gate/property/frm_pr_search.h"

#include "desk/records/release_records.h"

namespace desk::gate {

namespace {

// The setup is filled by position, so a new entry must keep the order: window name, captions and
// list name, search fields, the three record functions, then the columns of the releases and of
// their lines. The field and column names must match those the record functions deliver. "All" has
// no field name because it compares nothing. Key ID and Line No. have width 0, which keeps them
// out of sight while the row still carries them.
SearchSetup OpenReleasesToReturn()
{
    using Kind = SearchField::Kind;
    using Shown = ListColumn::Shown;
    return {QStringLiteral("frmPRSearch"),
            QStringLiteral("Property Release to be Returned (Search)"),
            QStringLiteral("Property Release Detail"),
            QStringLiteral("lvwPropertyDetail"),
            {{QStringLiteral("Identification Number"), QStringLiteral("BearerIDNo"), Kind::Word},
             {QStringLiteral("Bearer Name"), QStringLiteral("BearerName"), Kind::Word},
             {QStringLiteral("Bearer Company"), QStringLiteral("BearerCompany"), Kind::Word},
             {QStringLiteral("Employee Number"), QStringLiteral("EmpNo"), Kind::Word},
             {QStringLiteral("Employee Name"), QStringLiteral("EmpName"), Kind::Word},
             {QStringLiteral("Employee Department"), QStringLiteral("EmpDept"), Kind::Word},
             {QStringLiteral("Date Property Released"), QStringLiteral("DateOut"), Kind::Day},
             {QStringLiteral("All (Property Release to be Returned)"), QString(), Kind::All}},
            records::OpenReleasesToReturn,
            records::OpenWordsOfReleasesToReturn,
            records::OpenReturnableLinesOfRelease,
            {{QStringLiteral("Key ID"), 0, QStringLiteral("PRId")},
             {QStringLiteral("Identification #"), 2381, QStringLiteral("BearerIDNo")},
             {QStringLiteral("Bearer Name"), 3528, QStringLiteral("BearerName")},
             {QStringLiteral("Bearer Company"), 3881, QStringLiteral("BearerCompany")},
             {QStringLiteral("Emp. #"), 1764, QStringLiteral("EmpNo")},
             {QStringLiteral("Emp. Name"), 2822, QStringLiteral("EmpName")},
             {QStringLiteral("Emp. Dept."), 2822, QStringLiteral("EmpDept")},
             {QStringLiteral("Date Out"), 2117, QStringLiteral("DateOut"), Shown::Day}},
            {{QStringLiteral("Line No."), 0, QStringLiteral("LineNo")},
             {QStringLiteral("Model/Serial No."), 2646, QStringLiteral("Model")},
             {QStringLiteral("Item Description"), 3528, QStringLiteral("Description")},
             {QStringLiteral("Qty."), 847, QStringLiteral("Qty"), Shown::Text, forms::Alignment::Right},
             {QStringLiteral("Expected Rtn Date"), 2734, QStringLiteral("ExpectedReturnDate"), Shown::Day},
             {QStringLiteral("Date Returned"), 2205, QStringLiteral("PRReturnDate"), Shown::Day},
             {QStringLiteral("Remarks"), 3528, QStringLiteral("Remarks")}}};
}

} // namespace

// The base class receives the complete setup at construction; nothing is added here afterwards.
frmPRSearch::frmPRSearch() : GateSearchDialog(OpenReleasesToReturn()) {}

} // namespace desk::gate
