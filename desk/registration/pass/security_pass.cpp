/*
 * Builds the printed security pass as a report design made from tables of fixed positions.
 * SecurityPassDesign lays out the frame and the titles, then the entry lines through AddLine, then
 * the signature places and the closing note. It sets the title and the data fields last, finding
 * the controls by the names given in the tables, so a name must be the same where it is created
 * and where it is bound. The caller still has to attach the data source.
 */
#include "desk/registration/pass/security_pass.h"

namespace desk::registration {

namespace {

// The pass is a printed form: its boxes keep their places and heights, and
// a text too long for its box prints smaller within it.
constexpr int Left = 504, ColonLeft = 2655, ValueLeft = 2829;
constexpr int RightLeft = 7065, RightColonLeft = 8055, RightValueLeft = 8238;
// The frame's right edge is 210 + 10320 = 10530, so values end 90 short of it.
constexpr int FrameRight = 10440; // inside the frame
constexpr int Height = 195, ColonWidth = 180;
// The label is 2655 - 504 - 15 = 2136 wide and stops just before its colon. The value is 7065 -
// 2829 - 120 = 4116 wide, which leaves a gap before the right-hand column.
constexpr int LeftLabelWidth = ColonLeft - Left - 15, LeftValueWidth = RightLeft - ValueLeft - 120;
// The same sums on the right give a label of 8055 - 7065 - 15 = 975 and a value of 10440 - 8238 =
// 2202.
constexpr int RightLabelWidth = RightColonLeft - RightLeft - 15, RightValueWidth = FrameRight - RightValueLeft;

// One line of the pass: a caption, a colon and the value, with the line the
// value stands on. No field: the line stays empty for a handwritten entry.
struct PassLine {
    // All but caption are names of controls. Where field is null, dataField is null too, since
    // there is no box to bind.
    const char *label, *caption, *colon, *field, *line;
    int top;
    enum Column { LeftColumn, RightColumn, Across } column; // Across: no right-hand entry beside it
    const char *dataField;
};

// A left and a right entry share a printed row by having nearly the same top, as ID and BADGE NO.
// do at 1554. The last item in each row names the column that the data source must supply.
constexpr PassLine Lines[] = {
    {"lbldate", "DATE", "Label1", "TxtDateIn", "LineDate", 1272, PassLine::LeftColumn, "DateIn"},
    {"lblid", "IDENTIFICATION NO.", "Label2", "txtid", "LineId", 1554, PassLine::LeftColumn, "ID"},
    {"lblbadge", "BADGE NO.", "Label7", "TxtBadge", "LineBadge", 1554, PassLine::RightColumn, "Badge"},
    {"lblname", "NAME OF VENDOR/VISITOR", "Label3", "txtname", "Line4", 1845, PassLine::Across, "Name"},
    {"lblCompany", "COMPANY", "Label4", "txtcompany", "Line5", 2157, PassLine::LeftColumn, "Company"},
    {"lblTimeIn", "TIME IN", "Label8", "TxtTimeIn", "lineTimeIn", 2169, PassLine::RightColumn, "TimeIn"},
    {"lblPurpose", "PURPOSE OF VISIT", "Label5", "txtPurpose", "Line6", 2457, PassLine::LeftColumn, "Purpose"},
    {"lblTimeOut", "TIME OUT", "Label9", nullptr, "Line8", 2454, PassLine::RightColumn, nullptr},
    {"lblPersonVisit", "PERSON TO VISIT", "Label6", "TxtPersonvisit", "Line7", 2742, PassLine::Across, "Person"},
};

// Each signature caption takes the room up to the next signature place.
struct Signature {
    // The caption's width is right minus left. The second caption of the table, for example, gets
    // 3900 - 504 = 3396.
    const char *label, *caption;
    int left, top, right;
};

constexpr Signature Signatures[] = {
    {"lblSignature1", "SIGNATURE OF ISSUING", 519, 3600, 3900},
    {"lblSignature", "SECURITY OFFICER", 504, 3819, 3900},
    {"lblSignature2", "SIGNATURE OF VENDOR/ VISITOR", 4050, 3600, 7500},
    {"lblSignature3", "SIGNATURE OF PERSON SEEN", 7656, 3600, FrameRight},
};

// The last line starts at 7656 and so ends at 10056, still inside FrameRight.
constexpr int SignatureWidth = 2400;
// Left and top of each line, the lefts matching the captions above them. The loop that draws them
// counts to a literal 3 and has to change along with this table.
constexpr int SignatureLines[][2] = {{504, 5034}, {4050, 5034}, {7656, 5034}};

void AddLine(report::Section &details, const PassLine &l)
{
    const bool right = l.column == PassLine::RightColumn;
    const int label = right ? RightLeft : Left, colon = right ? RightColonLeft : ColonLeft;
    const int value = right ? RightValueLeft : ValueLeft;
    // An Across entry has the whole row to itself: 10440 - 2829 = 7611 instead of the 4116 of a
    // left-column value.
    const int width = right ? RightValueWidth : l.column == PassLine::Across ? FrameRight - value : LeftValueWidth;
    details
        .AddLabel(QLatin1String(l.label), QLatin1String(l.caption),
                  {label, l.top, right ? RightLabelWidth : LeftLabelWidth, Height})
        .SetShrinkToFit(true);
    details.AddLabel(QLatin1String(l.colon), QStringLiteral(":"), {colon, l.top, ColonWidth, Height});
    // Without a field the text box is left out, but the line below is still drawn to write on.
    if (l.field)
        details.AddTextBox(QLatin1String(l.field), {value, l.top, width, Height}).SetShrinkToFit(true);
    // The line lies 15 below the value box. For DATE, at top 1272, that is 1272 + 195 + 15 = 1482,
    // clear of the next row at 1554. A height of 0 makes it horizontal.
    details.AddLine(QLatin1String(l.line), {value, l.top + Height + 15, width, 0});
}

} // namespace

report::Design SecurityPassDesign(const QString &title)
{
    using Kind = report::Section::Kind;
    report::Design design(QStringLiteral("Security Pass"));
    design.AddSection(Kind::ReportHeader, QStringLiteral("Section4"), 0);
    design.AddSection(Kind::PageHeader, QStringLiteral("Section2"), 0);
    // All that prints is in this section; the four around it have no height. Its 7845 leaves room
    // below the frame, which ends at 135 + 6360 = 6495.
    report::Section &details = design.AddSection(Kind::Detail, QStringLiteral("Details"), 7845);
    design.AddSection(Kind::PageFooter, QStringLiteral("Section3"), 0);
    design.AddSection(Kind::ReportFooter, QStringLiteral("Section5"), 0);

    details.AddShape(QStringLiteral("Shape1"), {210, 135, 10320, 6360});
    details.AddLabel(QStringLiteral("lblreporttitle"), QStringLiteral("Company Name"), {570, 390, 9540, 330})
        .SetFont(14.25, true)
        .SetAlign(report::Align::Center)
        .SetShrinkToFit(true);
    details.AddLabel(QStringLiteral("lblSubTitle"), QStringLiteral("SECURITY PASS"), {570, 765, 9540, 270})
        .SetFont(9.75, true)
        .SetAlign(report::Align::Center);
    for (const PassLine &l : Lines)
        AddLine(details, l);
    for (const Signature &s : Signatures)
        details.AddLabel(QLatin1String(s.label), QLatin1String(s.caption), {s.left, s.top, s.right - s.left, Height})
            .SetShrinkToFit(true);
    // Produces Line1 to Line3. The entry lines already use Line4 to Line8, so a fourth signature
    // line would need another naming scheme.
    for (int i = 0; i < 3; ++i)
        details.AddLine(QStringLiteral("Line%1").arg(i + 1),
                        {SignatureLines[i][0], SignatureLines[i][1], SignatureWidth, 0});
    details.AddLabel(QStringLiteral("lblNote1"),
                     QStringLiteral("THIS PASS IS TO BE RETURNED TO THE GUARDHOUSE BEFORE LEAVING THE FACTORY. "
                                    "THANK YOU."),
                     {510, 5610, 9900, 285});

    // Bound at run time, as each pass is made.
    details.Controls(QStringLiteral("lblreporttitle")).SetCaption(title);
    // TIME OUT is skipped because AddLine made no text box for it, so there is no control to look
    // up.
    for (const PassLine &l : Lines)
        if (l.field)
            details.Controls(QLatin1String(l.field)).SetDataField(QLatin1String(l.dataField));
    return design;
}

} // namespace desk::registration
