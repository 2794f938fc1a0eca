/*
 * Builds the layouts of the item, property and vehicle reports as report designs, without reading
 * any data. The four goods designs share one builder: a table of caption and field pairs fills a
 * group header, a list of columns fills the lines, and the command and detail names tie the design
 * to the data environment. The vehicle designs come from one grid table, filtered for In or Out,
 * and VehicleFields lists boxes and columns from that same table. Most positions are sums of
 * widths and row steps, so changing a constant moves what depends on it.
 */
#include "desk/gate/gate_report_designs.h"

#include "desk/common/report_frame.h"

namespace desk::gate {

namespace {

using Kind = report::Section::Kind;

constexpr double Title = 11;
// With a margin of 400 on both sides the sheet takes 11900. Each column table below adds up to
// 11100, so widening one column means narrowing another.
constexpr int Width = 11100; // between the margins of A4 portrait
constexpr int Margin = 400;
constexpr int TitleWidth = 5200; // centred between the date and time and the page number
constexpr int Gap = 120;         // between columns
constexpr int RowStep = 270;
constexpr int BoxHeight = 225;
const char *const Day = "dd mmm yyyy";
const char *const Time = "HH:MM AMPM";

// The page header's top line and the title centred in it; what follows the
// title starts at the height returned.
int AddTopLine(report::Section &header, const QString &dateCaption, const QString &title)
{
    AddDateAndPage(header,
                   {dateCaption, 0, {0, 950}, {1000, 900}, {1950, 950}, {Width - 1300, 600}, {Width - 650, 650}});
    // Centred, the title runs from 2950 to 8150, which clears the left-hand parts ending at 2900
    // and the right-hand ones starting at 9800.
    AddHeaderText(header, {QStringLiteral("lblreporttitle"),
                           title,
                           {(Width - TitleWidth) / 2, 0, TitleWidth, 330},
                           Title,
                           true,
                           report::Align::Center});
    return 360;
}

report::Design Frame(const QString &title, int headerHeight, int detailsHeight)
{
    report::Design design = NewReportDesign(title, {KindSections, headerHeight, detailsHeight});
    design.page().leftMargin = design.page().rightMargin = Margin;
    design.page().topMargin = design.page().bottomMargin = 500;
    return design;
}

// ---- The goods reports -----------------------------------------------------

// A caption and its field in a group header row.
struct Pair {
    const char *caption;
    const char *column; // nullptr: an empty place
    bool wraps = false;
    const char *format = "";
};

// A column of the lines: its heading (nullptr: under the previous heading,
// which then spans both) and its field.
struct LineColumn {
    // A column without a heading needs one with a heading somewhere before it, since the earlier
    // heading is what gets widened to cover it.
    const char *heading;
    const char *column;
    int width;
    bool number = false;
    bool wraps = false;
    const char *format = "";
};

// The text pointers are kept, not copied, so what they point to must outlive the build; the
// designs below pass string literals. rows is indexed by row first, then by place from left to
// right.
struct GoodsDesign {
    const char *title;
    const char *command;
    const char *lines;
    Pair rows[3][3];
    std::vector<LineColumn> columns;
};

// Where the three pairs of a row lie: caption left and width, field left and width.
constexpr int PairPlaces[3][4] = {{0, 1650, 1700, 2300}, {4100, 1300, 5450, 2350}, {7900, 1600, 9550, 1550}};

// WithEmployeeNumber finds a box by the name made here, so changing the prefix breaks that lookup.
QString BoxName(const char *column) { return QStringLiteral("txt") + QLatin1String(column); }

report::Design GoodsReportDesign(const GoodsDesign &d)
{
    report::Design design = Frame(QLatin1String(d.title), 780, RowStep);
    // Both names must match a command and its detail level in the data environment, such as
    // ItemMaster with ItemDetail.
    design.SetDataMember(QLatin1String(d.command));
    design.SetDetailMember(QLatin1String(d.lines));
    report::Section &header = design.Sections(KindSections.pageHeader);
    const int below = AddTopLine(header, QStringLiteral("Date Print:"), QLatin1String(d.title));
    AddHeaderText(header, {QStringLiteral("lblPrintedBy"),
                           QStringLiteral("Printed By: Date"),
                           {(Width - TitleWidth) / 2, below, TitleWidth, 240},
                           ReportRegular,
                           true,
                           report::Align::Center});
    header.AddLine(QStringLiteral("Line1"), {0, 700, Width, 0});

    // The group: three rows of captions and fields, the headings, a rule. A
    // wrapped field pushes down what lies below it.
    constexpr int HeadingTop = 3 * RowStep + 180;
    // HeadingTop is 3 * 270 + 180 = 990, below the third pair row, which spans 660 to 900. The
    // section is 1410 high, which leaves room for the rule under the headings at 1290.
    report::Section &group = design.AddSection(Kind::GroupHeader, QStringLiteral("GroupHeader"), HeadingTop + 420);
    for (int r = 0; r < 3; ++r) {
        const int top = 120 + r * RowStep;
        std::vector<ReportColumn> pairs;
        for (int p = 0; p < 3; ++p) {
            const Pair &pair = d.rows[r][p];
            const int *at = PairPlaces[p];
            pairs.push_back({QStringLiteral("lblCaption%1%2").arg(r + 1).arg(p + 1),
                             QLatin1String(pair.caption),
                             {at[0], top, at[1], 240},
                             BoxName(pair.column),
                             {at[2], top, at[3], BoxHeight},
                             QLatin1String(pair.format),
                             pair.wraps,
                             QLatin1String(pair.column)});
        }
        AddColumns(group, group, pairs, {ReportRegular, true});
    }
    std::vector<ReportColumn> columns;
    int left = 0;
    for (size_t i = 0; i < d.columns.size(); ++i) {
        const LineColumn &c = d.columns[i];
        // A heading spans the columns after it that have none.
        int span = c.width;
        // The Actual Return Date Time heading takes its own 1200 and the 1000 of the unheaded
        // column after it: 2200, less the gap, makes a box 2080 wide. The walk stops at the next
        // heading, so Remarks is not covered.
        for (size_t j = i + 1; j < d.columns.size() && !d.columns[j].heading; ++j)
            span += d.columns[j].width;
        columns.push_back({c.heading ? QStringLiteral("lblHead") + QLatin1String(c.column) : QString(),
                           QLatin1String(c.heading),
                           {left, HeadingTop, span - Gap, 240},
                           BoxName(c.column),
                           {left, 30, c.width - Gap, BoxHeight},
                           QLatin1String(c.format),
                           c.wraps,
                           QLatin1String(c.column),
                           c.number ? report::Align::Right : report::Align::Left});
        left += c.width;
    }
    // Headings land in the group header and fields in the details section, and each top counts
    // from its own section: 990 for a heading, 30 for a field.
    AddColumns(group, design.Sections(KindSections.details), columns, {ReportRegular, true, true});
    group.AddLine(QStringLiteral("LineHeadings"), {0, HeadingTop + 300, Width, 0});
    design.AddSection(Kind::GroupFooter, QStringLiteral("GroupFooter"), 180)
        .AddLine(QStringLiteral("LineGroup"), {0, 60, Width, 0});
    return design;
}

const Pair ItemRows[3][3] = {
    {{"Identification #:", "IDNo"}, {"Name:", "Name", true}, {"Company:", "Company", true}},
    {{"Date In:", "DateIn", false, Day}, {"Time In:", "TimeIn", false, Time}, {"Keyed By (In):", "KeyedByIn"}},
    {{"Date Out:", "DateOut", false, Day}, {"Time Out:", "TimeOut", false, Time}, {"Keyed By (Out):", "KeyedByOut"}},
};

const Pair PropertyRows[3][3] = {
    {{"Bearer ID:", "BearerIDNo"}, {"Bearer Name:", "BearerName", true}, {"Bearer Company:", "BearerCompany", true}},
    {{"Emp. No.:", "EmpNo"}, {"Emp. Name:", "EmpName", true}, {"Department:", "EmpDept"}},
    {{"Date Out:", "DateOut", false, Day}, {"Time Out:", "TimeOut", false, Time}, {"Keyed By:", "KeyedBy"}},
};

GoodsDesign WithRows(const char *title, const char *command, const char *lines, const Pair (&rows)[3][3],
                     std::vector<LineColumn> columns)
{
    // An array member cannot be initialised from an array parameter, so rows starts empty and is
    // copied pair by pair.
    GoodsDesign d{title, command, lines, {}, std::move(columns)};
    for (int r = 0; r < 3; ++r)
        for (int p = 0; p < 3; ++p)
            d.rows[r][p] = rows[r][p];
    return d;
}

// The item designs' identification: an employee's number, where a
// declaration has one, stands over the visitor's identity number in its place.
report::Design WithEmployeeNumber(report::Design design)
{
    report::Section &group = design.Sections(QStringLiteral("GroupHeader"));
    // Taking the rectangle from the existing box keeps both in one place, here 1700 from the left
    // and 120 down, even if PairPlaces changes. The new box is opaque so that its text does not
    // mix with the number beneath.
    const QRect place = group.Controls(QStringLiteral("txtIDNo")).Rect();
    group.AddTextBox(QStringLiteral("txtEmployeeNo"), place, QStringLiteral("EmployeeNo")).SetOpaque(true);
    return design;
}

// ---- The vehicle registration report ---------------------------------------

// A place of the vehicle grid: its heading, its field, the grid column (from
// 0) and row (from 0) it stands in and how many columns it runs over.
struct VehiclePlace {
    const char *heading;
    // In either field nullptr leaves the place out of that design, which lets an In and an Out
    // field share one grid position.
    const char *in;  // the field of the In design
    const char *out; // of the Out design
    int column;
    int row;
    int span = 1;
    bool wraps = false;
    const char *format = "";
};

constexpr int VehicleColumns[] = {1750, 2500, 1500, 2050, 1900, 1400};

// Date In and Date Out hold the same position, as do Time In and Time Out, and each belongs to one
// design only, so fourteen of the sixteen places remain per design. A row must stay below 3, as
// the header and details heights are computed for three rows.
const VehiclePlace VehiclePlaces[] = {
    {"Identification#", "IDNo", "IDNo", 0, 0, 1, true},
    {"Name", "Name", "Name", 1, 0, 1, true},
    {"Vehicle No.", "VehicleNo", "VehicleNo", 2, 0},
    {"Invoice No.", "InvoiceNo_In", "InvoiceNo_Out", 3, 0, 1, true},
    {"Contact No.", "ContactNo", "ContactNo", 4, 0, 1, true},
    {"Date In", "Date_In", nullptr, 5, 0, 1, false, Day},
    {"Date Out", nullptr, "Date_Out", 5, 0, 1, false, Day},
    {"Badge No.", "BadgeNo", "BadgeNo", 0, 1},
    {"Company", "Company", "Company", 1, 1, 1, true},
    {"Vehicle Type", "VehicleType", "VehicleType", 2, 1},
    {"DO No.", "DONo_In", "DONo_Out", 3, 1, 1, true},
    {"Keyed By", "KeyedBy_In", "KeyedBy_Out", 4, 1},
    {"Time In", "Time_In", nullptr, 5, 1, 1, false, Time},
    {"Time Out", nullptr, "Time_Out", 5, 1, 1, false, Time},
    {"Location", "Location_In", "Location_Out", 2, 2, 2, true},
    {"Remarks", "Remarks", "Remarks", 4, 2, 2, true},
};

// The field's name in the design: its column's, with the designs' own
// spelling of the order numbers.
QString VehicleBox(const char *column)
{
    // "DONo_In" becomes "txtDoNo_In". Both the design and the field list call this, so a box has
    // the same name in each.
    QString name = QStringLiteral("txt") + QLatin1String(column);
    name.replace(QStringLiteral("DONo"), QStringLiteral("DoNo"));
    return name;
}

std::vector<VehicleField> BuildVehicleFields(bool out)
{
    std::vector<VehicleField> fields;
    // The table and the nullptr test are those of VehicleRegistrationDesign, so the list names the
    // same boxes in the same order.
    for (const VehiclePlace &p : VehiclePlaces)
        if (const char *column = out ? p.out : p.in)
            fields.push_back({VehicleBox(column), QLatin1String(column)});
    return fields;
}

} // namespace

const std::vector<VehicleField> &VehicleFields(bool out)
{
    // Both lists are built on the first call, whichever is asked for, and the returned reference
    // stays valid for the rest of the program.
    static const std::vector<VehicleField> in = BuildVehicleFields(false);
    static const std::vector<VehicleField> OutFields = BuildVehicleFields(true);
    return out ? OutFields : in;
}

report::Design VehicleRegistrationDesign(bool out)
{
    const QString title = out ? QStringLiteral("Vehicle Registration Out Report")
                              : QStringLiteral("Vehicle Registration In Report");
    constexpr int HeadingTop = 460;
    // 460 + 3 * 270 + 110 = 1380, which puts Line2 at 1320, below the last headings, which end at
    // 1240.
    constexpr int HeaderHeight = HeadingTop + 3 * RowStep + 110;
    report::Design design = Frame(title, HeaderHeight, 3 * RowStep + 60);
    report::Section &header = design.Sections(KindSections.pageHeader);
    AddTopLine(header, QStringLiteral("Print Date:"), title);
    header.AddLine(QStringLiteral("Line1"), {0, HeadingTop - 60, Width, 0});
    header.AddLine(QStringLiteral("Line2"), {0, HeaderHeight - 60, Width, 0});
    std::vector<ReportColumn> columns;
    for (const VehiclePlace &p : VehiclePlaces) {
        const char *column = out ? p.out : p.in;
        if (!column)
            continue;
        // Location starts in column 2 and spans two: left is 1750 + 2500 = 4250 and width 1500 +
        // 2050 = 3550, or 3430 once the gap is taken off.
        int left = 0;
        for (int c = 0; c < p.column; ++c)
            left += VehicleColumns[c];
        int width = 0;
        // column + span must not pass the six grid columns, or this loop reads beyond
        // VehicleColumns; Remarks, from 4 over 2, just reaches the end.
        for (int c = p.column; c < p.column + p.span; ++c)
            width += VehicleColumns[c];
        columns.push_back({QStringLiteral("lbl") + QLatin1String(column),
                           QLatin1String(p.heading),
                           {left, HeadingTop + p.row * RowStep, width - Gap, 240},
                           VehicleBox(column),
                           {left, 30 + p.row * RowStep, width - Gap, BoxHeight},
                           QLatin1String(p.format),
                           p.wraps});
    }
    // Unlike the goods columns, these carry no column name after the wrap flag; VehicleFields
    // tells which column belongs to which box.
    AddColumns(header, design.Sections(KindSections.details), columns, {ReportRegular, true});
    return design;
}

report::Design ItemDeclarationDesign()
{
    return WithEmployeeNumber(
        GoodsReportDesign(WithRows("Item Declaration Report", "ItemMaster", "ItemDetail", ItemRows,
                                   {{"#", "LineNo", 500, true},
                                    {"Model", "Model", 2000, false, true},
                                    {"Description", "Description", 2750, false, true},
                                    {"Quantity", "Qty", 800, true},
                                    {"Date Item Out ", "ItemDateOut", 1300, false, false, Day},
                                    {"Time Item Out ", "ItemTimeOut", 1350, false, false, Time},
                                    {"Remarks", "Remarks", 2400, false, true}})));
}

// Leaves out the two item-out columns of the full item report; the freed 2650 goes to Model,
// Description and Remarks.
report::Design ItemNotDeclareOutDesign()
{
    return GoodsReportDesign(WithRows("Item Declaration (NOT Taken Out) Report", "ItemNotTakenOut", "ItemByLine",
                                      ItemRows,
                                      {{"#", "LineNo", 500, true},
                                       {"Model", "Model", 2600, false, true},
                                       {"Description", "Description", 4200, false, true},
                                       {"Quantity", "Qty", 800, true},
                                       {"Remarks", "Remarks", 3000, false, true}}));
}

report::Design PropertryReleaseDesign()
{
    return GoodsReportDesign(WithRows("Property Release Report", "PropertryMaster", "PropertryDetail", PropertyRows,
                                      {{"#", "LineNo", 500, true},
                                       {"Model", "Model", 1800, false, true},
                                       {"Description", "Description", 2600, false, true},
                                       {"Quantity", "Qty", 800, true},
                                       {"Expected Return Date", "ExpectedReturnDate", 1400, false, false, Day},
                                       {"Actual Return Date Time", "PRReturnDate", 1200, false, false, Day},
                                       {nullptr, "PRReturnTime", 1000, false, false, Time},
                                       {"Remarks", "Remarks", 1800, false, true}}));
}

// Drops the actual return date and time; their 2200 is shared out as 600 more for Model, 1000 for
// Description and 600 for Remarks.
report::Design PropertryNotReturnDesign()
{
    return GoodsReportDesign(WithRows("Property Release (Not Returned) Report", "PropertyNotReturn", "PropertyByLine",
                                      PropertyRows,
                                      {{"#", "LineNo", 500, true},
                                       {"Model", "Model", 2400, false, true},
                                       {"Description", "Description", 3600, false, true},
                                       {"Quantity", "Qty", 800, true},
                                       {"Expected Return Date", "ExpectedReturnDate", 1400, false, false, Day},
                                       {"Remarks", "Remarks", 2400, false, true}}));
}

} // namespace desk::gate
