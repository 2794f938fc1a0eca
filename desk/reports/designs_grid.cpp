// The black-list and registration listings: their rows printed as a grid of
// two (black list) or three (registration) lines, the key's field opening
// the first column alone, the headings in the same places above.

#include "desk/reports/design_parts.h"
#include "desk/reports/designs.h"

#include <QHash>

namespace desk::reports {

namespace {

// Serves two ends: it is the format of the date boxes and also the mark by which ParseGrid tells
// them from the others. A date box given a different format would no longer switch to the short
// form.
const QString DateFormat = QStringLiteral("dd/MM/yyyy");
const QString TimeFormat = QStringLiteral("h:nn AM/PM");

// Headings and formats of the boxes, by box name.
struct BoxInfo {
    // Also the control's heading above the column, so an entry left out of the tables below prints
    // its values with nothing over them.
    QString heading;
    QString format;
};

// The keys are matched with case, unlike those in NaturalWidth: the grids of the black list must
// write "Txtcontact" and "txtAction" exactly as here.
const QHash<QString, BoxInfo> &BlackBoxes()
{
    // Built on the first call and shared from then on, so the returned reference stays valid for
    // the rest of the run.
    static const QHash<QString, BoxInfo> boxes{
        {QStringLiteral("txtid"), {QStringLiteral("Identification #"), {}}},
        {QStringLiteral("txtname"), {QStringLiteral("Name"), {}}},
        {QStringLiteral("txtcompany"), {QStringLiteral("Company"), {}}},
        {QStringLiteral("Txtcontact"), {QStringLiteral("Contact #"), {}}},
        {QStringLiteral("txtdate"), {QStringLiteral("Date"), DateFormat}},
        {QStringLiteral("txttime"), {QStringLiteral("Time"), TimeFormat}},
        {QStringLiteral("txtAction"), {QStringLiteral("Action Taken"), {}}},
        {QStringLiteral("txtkeyedby"), {QStringLiteral("Keyed By"), {}}},
    };
    return boxes;
}

// Kept apart from the black list's table because the same box differs between them: txtid has
// another heading, and the contact box is spelt "txtcontact" here and "Txtcontact" there. Each
// family must be parsed with its own table.
const QHash<QString, BoxInfo> &RegistrationBoxes()
{
    static const QHash<QString, BoxInfo> boxes{
        {QStringLiteral("txtid"), {QStringLiteral("Identification Number"), {}}},
        {QStringLiteral("txtname"), {QStringLiteral("Name"), {}}},
        {QStringLiteral("txtcompany"), {QStringLiteral("Company"), {}}},
        {QStringLiteral("txtcontact"), {QStringLiteral("Contact #"), {}}},
        {QStringLiteral("txtdateIn"), {QStringLiteral("Date In"), DateFormat}},
        {QStringLiteral("txttimeIn"), {QStringLiteral("Time In"), TimeFormat}},
        {QStringLiteral("txtdateOut"), {QStringLiteral("Date Out"), DateFormat}},
        {QStringLiteral("txttimeOut"), {QStringLiteral("Time Out"), TimeFormat}},
        {QStringLiteral("txtdept"), {QStringLiteral("Dept #"), {}}},
        {QStringLiteral("txtbadge"), {QStringLiteral("Badge Number"), {}}},
        {QStringLiteral("txtcarno"), {QStringLiteral("Car Number"), {}}},
        {QStringLiteral("txtpurpose"), {QStringLiteral("Purpose Of Visit"), {}}},
        {QStringLiteral("txtkeyedby"), {QStringLiteral("Keyed By"), {}}},
        {QStringLiteral("txtcategory"), {QStringLiteral("Category"), {}}},
        {QStringLiteral("txtkeyedOutby"), {QStringLiteral("Keyed By"), {}}},
    };
    return boxes;
}

// A grid written as the designs are described: columns separated by ";",
// lines by "/", "-" an empty cell. Date-ordered designs print their dates
// in the short date form rather than their format.
Grid ParseGrid(const QString &text, const QHash<QString, BoxInfo> &boxes, bool shortDates)
{
    // "txtid/-; txtname/txtcompany" gives two columns of two cells: txtid above an empty cell,
    // then txtname above txtcompany. The text runs down a column first, not along a printed line.
    Grid grid;
    for (const QString &column : text.split(u';')) {
        std::vector<Cell> cells;
        for (QString box : column.split(u'/')) {
            // The grids have a space after each semicolon, which would otherwise stay in the box
            // name and make the lookup below miss.
            box = box.trimmed();
            if (box == u'-') {
                // The empty cell has to be kept, not dropped: it holds the line's place in the
                // column, and AddGrid lets the box to its left run on over it.
                cells.push_back({});
                continue;
            }
            // A name the table lacks gives an empty heading and format without any error, so a
            // misspelt box shows up only as a column without a heading.
            BoxInfo info = boxes.value(box);
            // Applies to each date in the design, not just the one it is ordered by: in RegDateIn
            // both txtdateIn and txtdateOut lose their format. Times have another format and keep
            // it.
            if (shortDates && info.format == DateFormat)
                info.format.clear();
            cells.push_back({box, info.heading, info.format});
        }
        grid.push_back(std::move(cells));
    }
    return grid;
}

// One listing as data: its name, its texts and its grid. Sizes and margins are not here but in the
// Frame that the family's builder chooses.
struct GridDesign {
    const char *name;
    const char *caption;
    const char *title;
    const char *subtitle;
    // In the notation ParseGrid reads. Its deepest column must not have more lines than the
    // Frame's line count, from which the section heights are worked out.
    const char *grid;
};

// The black list's two families share their layouts; the "N" designs list
// the entries in force.
const GridDesign BlackDesigns[] = {
    {"BlackIdN", "Black-Listed", "Black-Listed Report", "Printed By: Identification Number",
     "txtid/-; txtname/txtcompany; Txtcontact/txtAction; txtdate/-; txttime/-; txtkeyedby/-"},
    {"BlackId", "Black-Listed History Report", "Black-Listed  (Released) Report", "Printed By: Identification Number",
     "txtid/-; txtname/txtcompany; Txtcontact/txtAction; txtdate/-; txttime/-; txtkeyedby/-"},
    {"BlackNameN", "Black_listed Report", "Black-Listed Report", "Printed By: Name",
     "txtname/-; txtid/txtcompany; Txtcontact/txtAction; txtdate/-; txttime/-; txtkeyedby/-"},
    {"BlackName", "Black_listed Report", "Black-Listed (Released) Report", "Printed By: Name",
     "txtname/-; txtid/txtcompany; Txtcontact/txtAction; txtdate/-; txttime/-; txtkeyedby/-"},
    {"BlackCompanyN", "BlackCompany", "Black-Listed Report", "Printed By: Company",
     "txtcompany/-; txtid/txtname; Txtcontact/txtAction; txtdate/-; txttime/-; txtkeyedby/-"},
    {"BlackCompany", "BlackCompany", "Black-Listed (Released) Report", "Printed By: Company",
     "txtcompany/-; txtid/txtname; Txtcontact/txtAction; txtdate/-; txttime/-; txtkeyedby/-"},
    {"BlackDateN", "Black-Listed Report", "Black-Listed Report", "Printed By: Date",
     "txtdate/-; txttime/Txtcontact; txtid/txtcompany; txtname/txtAction"},
    {"BlackDate", "Black-Listed History Report", "Black-Listed (Released) Report", "Printed By: Date",
     "txtdate/-; txttime/Txtcontact; txtid/txtcompany; txtname/txtAction"},
};

// The first seven entries are the "in" reports and the last seven the "out" ones. Names need care:
// RegDateIn is the out report ordered by date in, and RegDateInIn is its "in" counterpart. Where a
// grid is split over two literals, the first must end with "; ", or the last box of one and the
// first of the next would join into one unknown name.
const GridDesign RegistrationDesigns[] = {
    {"RegIdIn", "Registration In Report", "Registration In Report", "Printed By: Identification Number",
     "txtid/-/-; txtname/txtcontact/txtcompany; txtcarno/txtdept/txtpurpose; txtbadge/txtcategory/-; "
     "txtdateIn/txttimeIn/txtkeyedby"},
    {"RegNameIn", "Registration In Report", "Registration In Report", "Printed By: Name",
     "txtname/-/-; txtid/txtcontact/txtcompany; txtcarno/txtdept/txtpurpose; txtbadge/txtcategory/-; "
     "txtdateIn/txttimeIn/txtkeyedby"},
    {"RegCompanyIn", "Registration In Report", "Registration In Report", "Printed By: Company",
     "txtcompany/-/-; txtid/txtname/txtcontact; txtcarno/txtdept/txtpurpose; txtdateIn/txttimeIn/-; "
     "txtkeyedby/txtbadge/-; txtcategory/-/-"},
    {"RegDeptIn", "Registration In Report", "Registration In Report", "Printed By: Department Code",
     "txtdept/-/-; txtname/txtcontact/txtcompany; txtid/txtcarno/txtpurpose; txtbadge/txtcategory/-; "
     "txtdateIn/txttimeIn/txtkeyedby"},
    {"RegCarNoIn", "Registration In Report", "Registration In Report", "Printed By: Car Number",
     "txtcarno/-/-; txtname/txtcontact/txtcompany; txtid/txtdept/txtpurpose; txtdateIn/txttimeIn/txtkeyedby; "
     "txtbadge/txtcategory/-"},
    {"RegBadgeIn", "Registration In Report", "Registration In Report", "Printed By: Badge Number",
     "txtbadge/-/-; txtname/txtcontact/txtcompany; txtid/txtdept/txtpurpose; txtdateIn/txttimeIn/-; "
     "txtcarno/txtkeyedby/-; txtcategory/-/-"},
    {"RegDateInIn", "Registration In Report", "Registration In Report", "Printed By: Date In",
     "txtdateIn/-/-; txttimeIn/txtbadge/txtkeyedby; txtname/txtcontact/txtcompany; txtid/txtdept/txtpurpose; "
     "txtcarno/txtcategory/-"},
    {"RegId", "Registration Out Report", "Registration Out Report", "Printed By: Identification Number",
     "txtid/-/-; txtname/txtcontact/txtcompany; txtcarno/txtdept/txtpurpose; txtbadge/txtcategory/-; "
     "txtdateIn/txttimeIn/txtkeyedby; txtdateOut/txttimeOut/txtkeyedOutby"},
    {"RegName", "Registration Out Report", "Registration Out Report", "Printed By: Name",
     "txtname/-/-; txtid/txtcompany/txtpurpose; txtcontact/txtdept/txtcarno; txtdateIn/txttimeIn/txtkeyedby; "
     "txtdateOut/txttimeOut/txtkeyedOutby; txtcategory/txtbadge/-"},
    {"RegCompany", "Registration Out Report", "Registration Out Report", "Printed By: Company",
     "txtcompany/-/-; txtid/txtname/txtpurpose; txtcontact/txtcarno/txtdept; txtdateIn/txttimeIn/txtkeyedby; "
     "txtdateOut/txttimeOut/txtkeyedOutby; txtbadge/txtcategory/-"},
    {"RegDept", "Registration Out Report", "Registration Out Report", "Printed By: Department Code",
     "txtdept/-/-; txtname/txtcontact/txtcompany; txtid/txtcarno/txtpurpose; txtbadge/txtcategory/-; "
     "txtdateIn/txttimeIn/txtkeyedby; txtdateOut/txttimeOut/txtkeyedOutby"},
    {"RegCarNo", "Registration Out Report", "Registration Out Report", "Printed By: Car Number",
     "txtcarno/-/-; txtname/txtcontact/txtcompany; txtid/txtdept/txtpurpose; txtdateIn/txttimeIn/txtkeyedby; "
     "txtdateOut/txttimeOut/txtkeyedOutby; txtbadge/txtcategory/-"},
    {"RegBadge", "Registration Out Report", "Registration Out Report", "Printed By: Badge Number",
     "txtbadge/-/-; txtname/txtcontact/txtcompany; txtid/txtdept/txtpurpose; txtdateIn/txttimeIn/txtkeyedby; "
     "txtdateOut/txttimeOut/txtkeyedOutby; txtcategory/txtcarno/-"},
    {"RegDateIn", "Registration Out Report", "Registration Out Report", "Printed By: Date In",
     "txtdateIn/-/-; txttimeIn/txtbadge/txtkeyedby; txtdateOut/txttimeOut/txtkeyedOutby; "
     "txtname/txtcontact/txtcompany; txtid/txtpurpose/txtdept; txtcarno/txtcategory/-"},
};

// The page header both families share: the top line with the title in the
// middle, the sub-title, a rule, the headings and a rule.
struct Frame {
    // Width of the page header's rules and of the grid, which is stretched or shrunk to fill it
    // exactly.
    int width;
    // Sets the height of both the headings and the row, so it has to match the grids: two for the
    // black list, three for registration.
    int lines; // of a row
    int reportHeader;
    int pageFooter;
    // Given outright rather than worked out from the paper's width, so a change of width does not
    // move it.
    int margin; // left and right
    // Whether the header gets the extra label beside the title, which the registration "out"
    // reports have.
    bool exceptionalLabel;
};

report::Design DesignOfGrid(const GridDesign &d, const Frame &f, const QHash<QString, BoxInfo> &boxes, bool shortDates)
{
    // The boxes are 225 high, so 15 remain between one line and the next.
    constexpr int LineHeight = 240;
    const int headingTop = 840;
    // Two lines give 840 + 480 + 120 = 1440 and three give 1680. The details section grows the
    // same way, to 570 or 810.
    const int headerHeight = headingTop + f.lines * LineHeight + 120;
    report::Design design = NewReportDesign(
        QLatin1String(d.caption),
        {NumberedSections, headerHeight, f.lines * LineHeight + 90, f.reportHeader, f.pageFooter});
    design.page().leftMargin = design.page().rightMargin = f.margin;
    design.page().topMargin = design.page().bottomMargin = 500;

    report::Section &header = design.Sections(NumberedSections.pageHeader);
    AddDateAndPage(header, {QStringLiteral("Date:"),
                            0,
                            {60, 540},
                            {600, 1100},
                            {1700, 1300},
                            {f.width - 1300, 650},
                            {f.width - 650, 600}});
    const int titleWidth = 3600;
    // Centres the box within the report's width: at 11000 it starts at 3700, at 10080 it starts at
    // 3240. The sub-title uses the same box edges, so both stay centred together.
    const int titleLeft = (f.width - titleWidth) / 2;
    AddHeaderText(header, {QStringLiteral("lblreporttitle"),
                           QLatin1String(d.title),
                           {titleLeft, 0, titleWidth, 300},
                           ReportBold,
                           true,
                           report::Align::Center});
    // At a width of 11000 the label starts at 3700 + 3600 - 560 = 6740, overlapping the empty end
    // of the title's box, and stops at 8240, well before the page number's place at 9700. It is
    // created without text, so it shows nothing until a caption is set.
    if (f.exceptionalLabel)
        // Beside the centred title's text, not its box.
        AddHeaderText(
            header,
            {QStringLiteral("lblexceptional"), QString(), {titleLeft + titleWidth - 560, 0, 1500, 300}, ReportBold});
    AddHeaderText(header, {QStringLiteral("Label8"),
                           QLatin1String(d.subtitle),
                           {titleLeft, 330, titleWidth, 285},
                           ReportBold,
                           true,
                           report::Align::Center});
    // Falls at 750, between the sub-title's lower edge at 615 and the headings at 840.
    header.AddLine(QStringLiteral("Line1"), {0, headingTop - 90, f.width, 0});
    // Measured from the bottom of the header, so it follows the number of lines. With two lines
    // the headings end at 840 + 240 + 225 = 1305 and the rule lies at 1380.
    header.AddLine(QStringLiteral("Line2"), {0, headerHeight - 60, f.width, 0});

    // The same line height and box height go to headings and details, so they match line for line.
    // The first box starts at 45; with three lines the last ends at 45 + 480 + 225 = 750, leaving
    // 60 of the section's 810 between rows.
    AddGrid(header, design.Sections(NumberedSections.details), ParseGrid(QLatin1String(d.grid), boxes, shortDates),
            {0, f.width, headingTop, 45, LineHeight, 225});
    return design;
}

} // namespace

// Read from the table, so a new entry needs no other registration to be found by MakeDesign.
QStringList BlackListDesignNames() { return EntryNames(BlackDesigns); }

QStringList RegistrationDesignNames() { return EntryNames(RegistrationDesigns); }

report::Design BlackListDesign(const QString &name)
{
    const GridDesign &d = NamedEntry(BlackDesigns, name);
    // The table's spelling is used from here on, not the caller's: the name may arrive in any
    // letter case, while the prefix tests below are exact.
    const QString n = QLatin1String(d.name);
    // A prefix test covers both designs of a pair, so BlackId and BlackIdN get the same frame. The
    // four prefixes don't overlap, so at most one of these flags is true.
    const bool byId = n.startsWith(QLatin1String("BlackId"));
    const bool byDate = n.startsWith(QLatin1String("BlackDate"));
    const bool byCompany = n.startsWith(QLatin1String("BlackCompany"));
    const bool byName = n.startsWith(QLatin1String("BlackName"));
    // Orders by identification number are narrower, at 10080. Those by number or name have a
    // report header of 15, those by company a page footer of 15 instead, and those by date
    // neither.
    const Frame frame{byId ? 10080 : 11220, 2, (byId || byName) ? 15 : 0, byCompany ? 15 : 0, 50, false};
    // The date orders are the ones whose dates lose their fixed format in ParseGrid.
    return DesignOfGrid(d, frame, BlackBoxes(), byDate);
}

report::Design RegistrationDesign(const QString &name)
{
    const GridDesign &d = NamedEntry(RegistrationDesigns, name);
    // Told by the caption because the name's ending would mislead: RegDateIn ends in "In" yet is
    // an out report. Rewording that caption in the table would therefore drop the extra label
    // without any error.
    const bool out = QLatin1String(d.caption) == QLatin1String("Registration Out Report");
    const Frame frame{11000, 3, 15, 0, 400, out};
    // The prefix matches both RegDateIn and RegDateInIn and no other entry, so short dates are
    // used in just the two date-ordered designs.
    return DesignOfGrid(d, frame, RegistrationBoxes(), QLatin1String(d.name).startsWith(QLatin1String("RegDateIn")));
}

} // namespace desk::reports
