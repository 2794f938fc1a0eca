// The listings of the badge pool and the department codes: one line a row,
// the key's column first; a value too long for its column wraps and makes
// its row taller.

#include "desk/reports/design_parts.h"
#include "desk/reports/designs.h"

#include <algorithm>
#include <iterator>

namespace desk::reports {

namespace {

// A heading and its text box. DesignOf reads the left edge of the following column too, so the
// columns of a listing must be given from left to right.
struct Column {
    const char *heading;
    int left;
    const char *box;
    int width;
    const char *format;
};

// All that sets one listing apart from another, filled in by position in the table below; a new
// field in the middle shifts each initialiser there.
struct Listing {
    const char *caption;
    int width; // of the report
    int headerHeight;
    const char *title;
    int titleLeft;
    double titleFont;
    const char *subtitle;
    DateAndPageLine top;
    int detailsHeight;
    bool linePerHeading; // a rule under each heading instead of one across the page
    // DesignOf runs over all three slots, so a listing that filled fewer would still get a heading
    // and a box for the empty ones.
    Column columns[3];
};

report::Design DesignOf(const Listing &l)
{
    report::Design design = NewReportDesign(QLatin1String(l.caption),
                                            {NumberedSections, l.headerHeight, l.detailsHeight, 15});
    // Splits what the report leaves of the paper's width evenly between both sides, so a change of
    // width keeps the listing centred.
    design.page().leftMargin = design.page().rightMargin = (report::PageSetup::A4Short - l.width) / 2;

    report::Section &header = design.Sections(NumberedSections.pageHeader);
    AddHeaderText(header,
                  {QStringLiteral("lblreporttitle"), QLatin1String(l.title), {l.titleLeft, 0, 3600, 300}, l.titleFont});
    AddHeaderText(header, {QStringLiteral("Label8"),
                           QLatin1String(l.subtitle),
                           {0, 288, l.width, 285},
                           ReportBold,
                           true,
                           report::Align::Center});
    AddDateAndPage(header, l.top);
    header.AddLine(QStringLiteral("Line1"), {0, 720, l.width, 0});

    std::vector<ReportColumn> columns;
    for (size_t n = 0; n < std::size(l.columns); ++n) {
        const Column &c = l.columns[n];
        // A heading takes the room up to the next column, which a long one
        // such as "Department #" needs; its rule keeps the column's width.
        const int headingEnd = n + 1 < std::size(l.columns) ? l.columns[n + 1].left - 60 : l.width;
        // In DeptAll the first column starts at 144 and the next at 1872, so the heading may reach
        // 1812 and is 1668 wide, while its box and rule stay at 1155. The max keeps a heading from
        // becoming narrower than its column where the next one starts close by. The last column's
        // heading may run to the report's edge. Headings are named by position, lblHeading1 to
        // lblHeading3, not after their boxes.
        columns.push_back({QStringLiteral("lblHeading%1").arg(n + 1),
                           QLatin1String(c.heading),
                           {c.left, 864, std::max(c.width, headingEnd - c.left), 240},
                           QLatin1String(c.box),
                           {c.left, 15, c.width, 240},
                           QLatin1String(c.format)});
        // The headings end at 864 + 240 = 1104, so a rule at 1152 clears them and still fits the
        // smallest header height of 1260.
        if (l.linePerHeading)
            header.AddLine(QStringLiteral("lineHeading%1").arg(n + 1), {c.left, 1152, c.width, 0});
    }
    AddColumns(header, design.Sections(NumberedSections.details), columns, {ReportBold, true});
    if (!l.linePerHeading)
        header.AddLine(QStringLiteral("Line2"), {0, 1152, l.width, 0});
    return design;
}

// The top line of both badge listings. The caption starts at 144 and is 864 wide, so it ends at
// 1008 where the date begins; a longer caption means moving the date and what follows it.
const DateAndPageLine BadgeTop{
    QStringLiteral("Print Date:"), 0, {144, 864}, {1008, 864}, {1872, 1300}, {6480, 576}, {7056, 600}};
// The department listings' top line: the shorter caption lets the date begin at 576. The last item
// ends at 7056 + 600 = 7656, inside the narrowest listing's 7929.
const DateAndPageLine DeptTop{
    QStringLiteral("Date:"), 0, {144, 432}, {576, 1008}, {1584, 1300}, {6480, 576}, {7056, 600}};

// The listings by name.
struct NamedListing {
    // The key that NamedEntry and EntryNames read, which is why it must be called name. The
    // caption inside the layout can't serve for this, as BadgeDesc and DeptDesc share one.
    const char *name;
    Listing layout;
};
// The first entry is what a name missing from the table gets, so the order matters. Each entry
// copies BadgeTop or DeptTop, which therefore have to be set up above it.
const NamedListing Listings[] = {
    {"BadgeNumber",
     {"BadgeNumber",
      8655,
      1290,
      "Badge Number Listing",
      3744,
      ReportLarge,
      "Printed By: Badge Number",
      BadgeTop,
      270,
      false,
      {{"Badge Number", 288, "txtBadge_no", 1584, ""},
       {"Description", 2016, "txtBadge_desc", 4032, ""},
       {"Date Created", 6192, "txtBadge_date", 1440, "dd/MM/yyyy"}}}},
    {"BadgeDesc",
     {"DataReport2",
      8640,
      1275,
      "Badge Number Listing",
      3744,
      ReportLarge,
      "Printed By: Badge Description",
      BadgeTop,
      270,
      false,
      {{"Description", 288, "txtBadge_desc", 3600, ""},
       {"Badge Number", 4032, "txtBadge_no", 2160, ""},
       {"Date Created", 6336, "txtBadge_date", 1440, "dd/MM/yyyy"}}}},
    {"DeptAll",
     {"Department Code Listing",
      8208,
      1260,
      "Department Code Listing",
      2740,
      ReportBold,
      "Printed By: Department #",
      DeptTop,
      270,
      true,
      {{"Department #", 144, "txtDept_code", 1155, ""},
       {"Description", 1872, "txtDept_desc", 3165, ""},
       {"Date Created", 5904, "txtdept_date", 1440, "dd/MM/yyyy"}}}},
    {"DeptDesc",
     {"DataReport2",
      7929,
      1260,
      "Department Code Listing",
      3240,
      ReportBold,
      "Printed By: Description",
      DeptTop,
      300,
      true,
      {{"Description", 144, "txtDept_desc", 3165, ""},
       {"Department #", 4176, "txtDept_code", 1155, ""},
       {"Date Created", 6048, "txtdept_date", 1440, "dd/MM/yyyy"}}}},
};

} // namespace

// Taken from the table itself, so an entry added there is at once offered by DesignNames and
// accepted by MakeDesign.
QStringList ListingDesignNames() { return EntryNames(Listings); }

// An unknown name yields BadgeNumber here rather than an error; MakeDesign checks the list first.
report::Design ListingDesign(const QString &name) { return DesignOf(NamedEntry(Listings, name).layout); }

} // namespace desk::reports
