// The appointment listings: two lines a row, the headings in two lines to
// match; a value too long for its box (the name or company that opens a row
// most of all) grows downward and makes the row taller.

#include "desk/reports/design_parts.h"
#include "desk/reports/designs.h"

namespace desk::reports {

namespace {

// One heading and the text box under it; both share the left edge, the width and the line.
struct Column {
    int line; // 0 first, 1 second
    const char *heading;
    int left;
    const char *box;
    int width;
    const char *format;
};

// What differs between the three appointment designs; positions not held here are worked out from
// top in Appointment or are the same for all three.
struct Layout {
    const char *caption;
    int width;
    int headerHeight;
    int top; // of the top line
    // The sub-title's control name differs by design (Label8, lblPrintedBy, lblPrintedByName), so
    // code looking it up can't count on one name.
    const char *subtitleName;
    const char *subtitle;
    int detailsHeight;
    std::vector<Column> columns;
};

// Distance between the two lines, used for headings and boxes alike so that each heading line
// matches its line in the row.
constexpr int SecondLine = 270;
// Less than SecondLine, so the lines don't touch: the first box ends at 30 + 210 = 240 and the
// second starts at 300, ending at 510 within the smallest details height of 555.
constexpr int BoxHeight = 210;

report::Design Appointment(const Layout &l)
{
    report::Design design = NewReportDesign(QLatin1String(l.caption),
                                            {NumberedSections, l.headerHeight, l.detailsHeight, 15});
    // The report's width is the printable width, centred on the paper.
    design.page().leftMargin = design.page().rightMargin = (report::PageSetup::A4Short - l.width) / 2;

    report::Section &header = design.Sections(NumberedSections.pageHeader);
    // The date caption in the regular font leaves room for the date at 969.
    AddDateAndPage(
        header,
        {QStringLiteral("Date Print:"), l.top, {144, 825}, {969, 951}, {1920, 1300}, {9792, 576}, {10368, 600}});
    // Has to follow AddDateAndPage, which puts this caption in the header; before that there is no
    // control of this name to change.
    header.Controls(QStringLiteral("lblDateCaption")).SetFont(ReportRegular, false);
    AddHeaderText(header, {QStringLiteral("lblreporttitle"),
                           QStringLiteral("Appointment Report"),
                           {4455, l.top, 2820, 330},
                           ReportLarge,
                           true,
                           report::Align::Center});
    // Each position from here on is derived from the one above, so l.top moves the whole header.
    // With top 144 the sub-title is at 534, the first rule at 879, the headings at 939 and the
    // second rule at 1464, inside the header height of 1650. A larger top needs a larger
    // headerHeight.
    const int subtitleTop = l.top + 390;
    AddHeaderText(header, {QLatin1String(l.subtitleName),
                           QLatin1String(l.subtitle),
                           {165, subtitleTop, 10920, 285},
                           ReportBold,
                           true,
                           report::Align::Center});
    const int ruleTop = subtitleTop + 345;
    header.AddLine(QStringLiteral("Line1"), {135, ruleTop, 10950, 0});
    const int headingTop = ruleTop + 60;
    header.AddLine(QStringLiteral("Line2"), {135, headingTop + SecondLine + 255, 10950, 0});

    std::vector<ReportColumn> columns;
    for (const Column &c : l.columns) {
        const int offset = c.line * SecondLine;
        // The heading's name is the box's name with its first three characters replaced, so
        // "Txtcontact" gives "lblcontact". Box names must therefore keep a three-letter prefix and
        // be unique within a design.
        columns.push_back({QStringLiteral("lbl") + QLatin1String(c.box).mid(3),
                           QLatin1String(c.heading),
                           {c.left, headingTop + offset, c.width, 240},
                           QLatin1String(c.box),
                           {c.left, 30 + offset, c.width, BoxHeight},
                           QLatin1String(c.format)});
    }
    AddColumns(header, design.Sections(NumberedSections.details), columns, {ReportRegular, true});
    return design;
}

// The columns of AppName; AppCompany swaps the first two.
std::vector<Column> ByName(bool companyFirst)
{
    Column name{0, "Name", 135, "txtname", 2700, ""};
    Column company{0, "Company", 2877, "txtcompany", 2898, ""};
    // Swapping takes new widths as well as new left edges, because the two slots differ in size:
    // the first must end before 2877 and the second before 5820, where the contact number begins.
    // Only the places change; the name still comes first in the returned list.
    if (companyFirst) {
        name = {0, "Name", 2877, "txtname", 2883, ""};
        company = {0, "Company", 135, "txtcompany", 2685, ""};
    }
    // The second line starts at 2895, leaving the room under the first column free for a long name
    // or company to wrap into. Its last box ends at 8370 + 2745 = 11115, inside the narrower width
    // of 11175.
    return {name,
            company,
            {0, "Contact #", 5820, "Txtcontact", 1305, ""},
            {0, "Date", 7200, "txtdate", 1005, "dd/MM/yyyy"},
            {0, "Time", 8370, "txttime", 990, ""},
            {0, "Keyed By", 9525, "txtkeyedby", 1215, ""},
            {1, "Purpose Of Visit", 2895, "txtPurpose", 2865, ""},
            {1, "Person To Visit", 5820, "txtPerson", 2445, ""},
            {1, "Remark", 8370, "txtRemark", 2745, ""}};
}

// Here the second line begins under the name at 2310, so nothing stands below the date and time.
// The remark ends at 8250 + 2865 = 11115, within the width of 11220.
std::vector<Column> ByDate()
{
    return {{0, "Date", 150, "txtdate", 1005, "dd/MM/yyyy"}, {0, "Time", 1215, "txttime", 1020, ""},
            {0, "Name", 2310, "txtname", 2895, ""},          {0, "Purpose Of Visit", 5290, "txtPurpose", 2880, ""},
            {0, "Contact #", 8250, "Txtcontact", 1305, ""},  {0, "Keyed By", 9600, "txtkeyedby", 1215, ""},
            {1, "Company", 2310, "txtcompany", 2895, ""},    {1, "Person To Visit", 5290, "txtPerson", 2885, ""},
            {1, "Remark", 8250, "txtRemark", 2865, ""}};
}

} // namespace

// MakeDesign accepts just these names, so a new design needs an entry here as well as a branch in
// AppointmentDesign.
QStringList AppointmentDesignNames()
{
    return {QStringLiteral("AppName"), QStringLiteral("AppCompany"), QStringLiteral("AppDate")};
}

report::Design AppointmentDesign(const QString &name)
{
    if (name.compare(QLatin1String("AppCompany"), Qt::CaseInsensitive) == 0)
        return Appointment({"Appointment Report", 11175, 1470, 0, "Label8", "Printed By: Company", 570, ByName(true)});
    if (name.compare(QLatin1String("AppDate"), Qt::CaseInsensitive) == 0)
        return Appointment(
            {"Appointmented Report", 11220, 1665, 144, "lblPrintedBy", "Printed By: Date", 555, ByDate()});
    // Serves AppName and also any name the tests above don't match; MakeDesign has already turned
    // unknown names away by then.
    return Appointment(
        {"Appointmented Report", 11259, 1650, 144, "lblPrintedByName", "Printed By: Name", 570, ByName(false)});
}

} // namespace desk::reports
