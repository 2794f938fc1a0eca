// The summary: one page of labels whose captions each run sets; its page
// header is named "Details" and its detail section has no height, so the
// rows bound to it print nothing.

#include "desk/reports/design_parts.h"
#include "desk/reports/designs.h"
#include "desk/reports/summary.h"

namespace desk::reports {

namespace {

// Everything prints within the report's width, the title centred on it.
constexpr int Width = 8070;
constexpr int TitleWidth = 2400;
constexpr int CountLeft = 5600;
constexpr int CountWidth = 1400;
constexpr int RuleLength = 7000;
constexpr int Step = 360;
// The counts end at 5600 + 1400 = 7000, which is also where the rules end; change one and the
// figures no longer line up with the rules.
static_assert(CountLeft + CountWidth <= Width && RuleLength <= Width);

// Adds a figure that reads 0 until a run sets its caption. It is right-aligned in one shared
// column so that the digits of totals and bands line up.
void count(report::Section &s, const QString &name, int top)
{
    s.AddLabel(name, QStringLiteral("0"), {CountLeft, top, CountWidth, 240}).SetAlign(report::Align::Right);
}

// A heading and its total, then the six bands under it; returns the next top.
int Block(report::Section &s, const QString &heading, const QString &totalLabel, bool open, int top)
{
    // The prefix keeps the control names of the two blocks apart. The heading takes the bare
    // prefix and the bands add a number from 1, so the first band of the open block is lblBandIn1.
    const QString prefix = open ? QStringLiteral("lblBandIn") : QStringLiteral("lblBandOut");
    s.AddLabel(prefix, heading, {0, top, 5400, 240}).SetFont(ReportBold, true);
    count(s, totalLabel, top);
    top += Step;
    int n = 0;
    for (const Band &band : Bands()) {
        s.AddLabel(prefix + QString::number(++n), band.text, {600, top, 3000, 240});
        // The figure's name comes from the band itself, one for visits still open and another for
        // those done, so the same bands serve both blocks.
        count(s, open ? band.openLabel : band.doneLabel, top);
        top += Step;
    }
    // The extra 60 sets the next block or rule apart from the last band. With six bands, a block
    // starting at 1080 returns 1080 + 7 * 360 + 60 = 3660.
    return top + 60;
}

} // namespace

report::Design SummaryDesign()
{
    // All that prints sits in the page header, so its height of 7110 has to hold both blocks and
    // the total. With six bands the lowest rule falls at 6720; more bands need a taller section.
    report::Design design = NewReportDesign(
        QStringLiteral("Summary Report"),
        {{QStringLiteral("Section4"), QStringLiteral("Details"), QStringLiteral("Detail1"), QStringLiteral("Section3"),
          QStringLiteral("Section5")},
         7110,
         0});
    report::PageSetup &page = design.page();
    page.leftMargin = page.topMargin = page.rightMargin = page.bottomMargin = 1440;

    report::Section &s = design.Sections(QStringLiteral("Details"));
    AddDateAndPage(
        s, {QStringLiteral("Date:"), 0, {0, 540}, {540, 1020}, {1560, 1300}, {Width - 1200, 600}, {Width - 600, 600}});
    AddHeaderText(s, {QStringLiteral("lblreporttitle"),
                      QStringLiteral("Summary Report"),
                      {(Width - TitleWidth) / 2, 0, TitleWidth, 360},
                      ReportLarge,
                      true,
                      report::Align::Center});
    s.AddLabel(QStringLiteral("lblFrom"), QStringLiteral("From:"), {0, 600, 600, 240}).SetFont(ReportRegular, true);
    // This label and txtdateto start empty and carry names of the text box kind, though they are
    // labels; a run finds them by these names to fill in the period.
    s.AddLabel(QStringLiteral("txtdatefrom"), QString(), {660, 600, 1500, 240});
    s.AddLabel(QStringLiteral("lblTo"), QStringLiteral("To:"), {2400, 600, 400, 240}).SetFont(ReportRegular, true);
    s.AddLabel(QStringLiteral("txtdateto"), QString(), {2860, 600, 1500, 240});
    s.AddLine(QStringLiteral("Line1"), {0, 960, RuleLength, 0});
    int top = Block(s, QStringLiteral("Number of Visitor/Contractor/Vendor In Plant:"), QStringLiteral("txt_countin"),
                    true, 1080);
    // Starts where the first block ended, so a change in the number of bands moves this block and
    // the total below it without other edits.
    top = Block(s, QStringLiteral("Number of Visitor/Contractor/Vendor Checked Out:"), QStringLiteral("txt_countout"),
                false, top);
    s.AddLine(QStringLiteral("Line2"), {0, top, RuleLength, 0});
    s.AddLabel(QStringLiteral("lblTotal"), QStringLiteral("Total:"), {0, top + 120, 2000, 240})
        .SetFont(ReportBold, true);
    count(s, QStringLiteral("txt_counttotal"), top + 120);
    s.AddLine(QStringLiteral("Line3"), {0, top + 480, RuleLength, 0});
    return design;
}

} // namespace desk::reports
