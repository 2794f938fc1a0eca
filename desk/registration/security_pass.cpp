/*
 * Lays out the security pass and fetches the data printed on it. Two constant tables describe the
 * lines and the signature captions, and SecurityPassDesign turns them into controls in the detail
 * section before binding the value boxes to columns by name. OpenSecurityPassData selects columns
 * under those same names, so the tables and the query must change together. Nothing here joins
 * design and data; that is left to the caller.
 */
#include "security_pass.h"

#include "db/connection.h"
#include "db/recordset.h"

namespace desk::registration {

namespace {

// The left column's starting positions for caption, colon and value; the next line has the same
// three for the right column.
constexpr int Left = 504, ColonLeft = 2655, ValueLeft = 2829;
constexpr int RightLeft = 7065, RightColonLeft = 8055, RightValueLeft = 8238;
constexpr int Height = 195, ColonWidth = 180;
// Widths follow from the neighbouring positions less a small gap: 2655 - 504 - 60 gives 2091 for a
// left caption, and 7065 - 2829 - 120 gives 4116 for a left value.
constexpr int LeftLabelWidth = ColonLeft - Left - 60, LeftValueWidth = RightLeft - ValueLeft - 120;
// Right captions get 8055 - 7065 - 30 = 960. Right values end at 10440, inside the frame's right
// edge at 10530.
constexpr int RightLabelWidth = RightColonLeft - RightLeft - 30, RightValueWidth = 10440 - RightValueLeft;

// One line of the pass: a caption, a colon and the value, with the line the
// value stands on. No field: the line stays empty for a handwritten entry.
struct PassLine {
    // The first, third, fourth and fifth are control names; field is also the key by which the box
    // is found again for binding.
    const char *label, *caption, *colon, *field, *line;
    int top;
    bool right; // in the right-hand column
    // The query's column for the box, null exactly where field is null.
    const char *dataField;
};

// Lines with equal or nearly equal tops, such as the identification and badge numbers at 1554,
// stand side by side in the two columns.
constexpr PassLine Lines[] = {
    {"lbldate", "DATE", "Label1", "TxtDateIn", "LineDate", 1272, false, "DateIn"},
    {"lblid", "IDENTIFICATION NO.", "Label2", "txtid", "LineId", 1554, false, "ID"},
    {"lblbadge", "BADGE NO.", "Label7", "TxtBadge", "LineBadge", 1554, true, "Badge"},
    {"lblname", "NAME OF VENDOR/VISITOR", "Label3", "txtname", "Line4", 1845, false, "Name"},
    {"lblCompany", "COMPANY", "Label4", "txtcompany", "Line5", 2157, false, "Company"},
    {"lblTimeIn", "TIME IN", "Label8", "TxtTimeIn", "lineTimeIn", 2169, true, "TimeIn"},
    {"lblPurpose", "PURPOSE OF VISIT", "Label5", "txtPurpose", "Line6", 2457, false, "Purpose"},
    {"lblTimeOut", "TIME OUT", "Label9", nullptr, "Line8", 2454, true, nullptr},
    {"lblPersonVisit", "PERSON TO VISIT", "Label6", "TxtPersonvisit", "Line7", 2742, false, "Person"},
};

// A caption under which someone signs; the first two entries below form one caption on two rows.
struct Signature {
    const char *label, *caption;
    int left, top;
};

constexpr Signature Signatures[] = {
    {"lblSignature1", "SIGNATURE OF ISSUING", 519, 3600},
    {"lblSignature", "SECURITY OFFICER", 504, 3819},
    {"lblSignature2", "SIGNATURE OF VENDOR/ VISITOR", 4050, 3600},
    {"lblSignature3", "SIGNATURE OF PERSON SEEN", 7656, 3600},
};

constexpr int SignatureWidth = 2400;
// Left and top of each signing line. With captions ending at 3600 + 195 = 3795 in the first row,
// more than 1200 units remain for the signature itself.
constexpr int SignatureLines[][2] = {{504, 5034}, {4050, 5034}, {7656, 5034}};

// Picks the column's positions and widths, then adds caption, colon, optional value box and rule.
// For DATE these start at 504, 2655 and 2829.
void AddLine(report::Section &details, const PassLine &l)
{
    const int label = l.right ? RightLeft : Left, colon = l.right ? RightColonLeft : ColonLeft;
    const int value = l.right ? RightValueLeft : ValueLeft;
    const int width = l.right ? RightValueWidth : LeftValueWidth;
    details.AddLabel(QLatin1String(l.label), QLatin1String(l.caption),
                     {label, l.top, l.right ? RightLabelWidth : LeftLabelWidth, Height});
    details.AddLabel(QLatin1String(l.colon), QStringLiteral(":"), {colon, l.top, ColonWidth, Height});
    if (l.field)
        details.AddTextBox(QLatin1String(l.field), {value, l.top, width, Height});
    // The rule lies 15 units below the text: for DATE at 1272 + 195 + 15 = 1482. It is drawn
    // without a field too, which gives TIME OUT its space for writing.
    details.AddLine(QLatin1String(l.line), {value, l.top + Height + 15, width, 0});
}

} // namespace

// Returns a finished design with the given title but no data. Only the detail section has height;
// the other four are added with height 0.
report::Design SecurityPassDesign(const QString &title)
{
    using Kind = report::Section::Kind;
    report::Design design(QStringLiteral("Security Pass"));
    design.AddSection(Kind::ReportHeader, QStringLiteral("Section4"), 0);
    design.AddSection(Kind::PageHeader, QStringLiteral("Section2"), 0);
    // This reference is used after two more sections are added, so adding sections must not move
    // the existing ones.
    report::Section &details = design.AddSection(Kind::Detail, QStringLiteral("Details"), 7845);
    design.AddSection(Kind::PageFooter, QStringLiteral("Section3"), 0);
    design.AddSection(Kind::ReportFooter, QStringLiteral("Section5"), 0);

    // The frame around the pass reaches from 135 to 6495, within the section's height of 7845.
    details.AddShape(QStringLiteral("Shape1"), {210, 135, 10320, 6360});
    // The caption is a placeholder until the title is set further down.
    details.AddLabel(QStringLiteral("lblreporttitle"), QStringLiteral("Company Name"), {570, 390, 9540, 330})
        .SetFont(14.25, true)
        .SetAlign(report::Align::Center);
    details.AddLabel(QStringLiteral("lblSubTitle"), QStringLiteral("SECURITY PASS"), {570, 765, 9540, 270})
        .SetFont(9.75, true)
        .SetAlign(report::Align::Center);
    for (const PassLine &l : Lines)
        AddLine(details, l);
    for (const Signature &s : Signatures)
        details.AddLabel(QLatin1String(s.label), QLatin1String(s.caption), {s.left, s.top, SignatureWidth, Height});
    // Makes Line1 to Line3; the table of pass lines uses Line4 to Line8, so the names do not
    // clash. The bound must match the number of entries in SignatureLines.
    for (int i = 0; i < 3; ++i)
        details.AddLine(QStringLiteral("Line%1").arg(i + 1),
                        {SignatureLines[i][0], SignatureLines[i][1], SignatureWidth, 0});
    details.AddLabel(QStringLiteral("lblNote1"),
                     QStringLiteral("THIS PASS IS TO BE RETURNED TO THE GUARDHOUSE BEFORE LEAVING THE FACTORY. "
                                    "THANK YOU."),
                     {510, 5610, 9900, 285});

    // Bound at run time, as each pass is made.
    details.Controls(QStringLiteral("lblreporttitle")).SetCaption(title);
    // Lines without a value box have nothing to bind and are skipped.
    for (const PassLine &l : Lines)
        if (l.field)
            details.Controls(QLatin1String(l.field)).SetDataField(QLatin1String(l.dataField));
    return design;
}

// Opens the caller's recordset on the visits of one number. The inner join needs a master row as
// well, so a visit without one gives no row, and several visits of the number give several rows.
void OpenSecurityPassData(db::Recordset &rs, db::Connection &connection, const QString &idNumber)
{
    rs.Open(QStringLiteral("SELECT Master.Name, Master.Company, Registration.Id AS ID, Registration.Badge, "
                           "Registration.DATEIN AS DateIn, Registration.timein AS TimeIn, Registration.Purpose, "
                           "Registration.Person, Registration.Remark "
                           "FROM Registration INNER JOIN Master ON Registration.Id = Master.Id "
                           "WHERE Registration.Id = ?"),
            {idNumber}, connection, db::CursorType::Keyset, db::LockType::Optimistic);
}

} // namespace desk::registration
