// The listings of the badge pool and the department codes: one line a row,
// the key's column first; a value too long for its column wraps and makes
// its row taller.

#include "desk/reports/design_parts.h"
#include "desk/reports/designs.h"

#include <algorithm>
#include <iterator>

namespace desk::reports {

namespace {

struct Column {
    const char *heading;
    int left;
    const char *box;
    int width;
    const char *format;
};

struct Listing {
    const char *caption;
    int width; // of the report
    int headerHeight;
    const char *title;
    int titleLeft;
    double titleFont;
    const char *subtitle;
    TopLine top;
    int detailsHeight;
    bool linePerHeading; // a rule under each heading instead of one across the page
    Column columns[3];
};

report::Design listing(const Listing &l)
{
    using Kind = report::Section::Kind;
    report::Design design(QLatin1String(l.caption));
    design.page().leftMargin = design.page().rightMargin = (report::PageSetup::A4Short - l.width) / 2;
    AddEmptySections(design);

    report::Section &header = design.AddSection(Kind::PageHeader, QStringLiteral("Section2"), l.headerHeight);
    header.AddLabel(QStringLiteral("lblreporttitle"), QLatin1String(l.title), {l.titleLeft, 0, 3600, 300})
        .SetFont(l.titleFont, true);
    header.AddLabel(QStringLiteral("Label8"), QLatin1String(l.subtitle), {0, 288, l.width, 285})
        .SetFont(Bold, true)
        .SetAlign(report::Align::Center);
    AddTopLine(header, l.top);
    header.AddLine(QStringLiteral("Line1"), {0, 720, l.width, 0});

    report::Section &details = design.AddSection(Kind::Detail, QStringLiteral("Details"), l.detailsHeight);
    for (size_t n = 0; n < std::size(l.columns); ++n) {
        const Column &c = l.columns[n];
        const QString suffix = QString::number(n + 1);
        // A heading takes the room up to the next column, which a long one
        // such as "Department #" needs; its rule keeps the column's width.
        const int headingEnd = n + 1 < std::size(l.columns) ? l.columns[n + 1].left - 60 : l.width;
        header
            .AddLabel(QStringLiteral("lblHeading") + suffix, QLatin1String(c.heading),
                      {c.left, 864, std::max(c.width, headingEnd - c.left), 240})
            .SetFont(Bold, true);
        if (l.linePerHeading)
            header.AddLine(QStringLiteral("lineHeading") + suffix, {c.left, 1152, c.width, 0});
        details.AddTextBox(QLatin1String(c.box), {c.left, 15, c.width, 240})
            .SetDataFormat(QLatin1String(c.format))
            .SetCanGrow(true);
    }
    if (!l.linePerHeading)
        header.AddLine(QStringLiteral("Line2"), {0, 1152, l.width, 0});
    return design;
}

const TopLine BadgeTop{QStringLiteral("Print Date:"), 0, 144, 1008, 1872, 6480, 7056};
const TopLine DeptTop{QStringLiteral("Date:"), 0, 144, 576, 1584, 6480, 7056};

// The listings by name.
struct NamedListing {
    const char *name;
    Listing layout;
};
const NamedListing Listings[] = {
    {"BadgeNumber",
     {"BadgeNumber",
      8655,
      1290,
      "Badge Number Listing",
      3744,
      Large,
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
      Large,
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
      Bold,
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
      Bold,
      "Printed By: Description",
      DeptTop,
      300,
      true,
      {{"Description", 144, "txtDept_desc", 3165, ""},
       {"Department #", 4176, "txtDept_code", 1155, ""},
       {"Date Created", 6048, "txtdept_date", 1440, "dd/MM/yyyy"}}}},
};

} // namespace

QStringList ListingDesignNames() { return EntryNames(Listings); }

report::Design ListingDesign(const QString &name) { return listing(NamedEntry(Listings, name).layout); }

} // namespace desk::reports
