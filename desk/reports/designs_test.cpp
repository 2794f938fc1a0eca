/*
 * Holds the report designs to what the option windows and the preview need of them. The first test
 * walks the setups from ListingWindows, builds the design behind a key with MakeDesign and probes
 * it for the bound boxes through HasControl, so a binding added without its box fails here and not
 * when a report is run. The later tests compare chosen designs with literal widths, texts and date
 * formats, and the last checks the labels through which the summary is filled.
 */
#include "desk/reports/designs.h"
#include "desk/reports/option_window_setup.h"
#include "desk/reports/summary.h"

#include "platform/core/runtime_error.h"
#include "platform/forms/testing.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace desk::reports {
namespace {

// The list is kept by hand: a new listing window, or a new variant of one, is tested only once it
// is added here.
std::vector<OptionWindowSetup> ListingWindows()
{
    return {BadgeWindow(),
            DeptWindow(),
            AppointmentWindow(false),
            AppointmentWindow(true),
            BlackListWindow(false),
            BlackListWindow(true),
            RegistrationWindow(RegistrationList::In),
            RegistrationWindow(RegistrationList::Out),
            RegistrationWindow(RegistrationList::Exceptional)};
}

// Looks the control up and takes core::RuntimeError as the answer no; another kind of exception
// passes through and fails the test.
bool HasControl(report::Section &s, const QString &name)
{
    try {
        s.Controls(name);
        return true;
    } catch (const core::RuntimeError &) {
        return false;
    }
}

// Every design a window may show has a box for each of its bindings (found
// in any letter case), and nothing prints outside the paper's margins.
TEST(Designs, EveryWindowsDesignsHoldTheBoxesItBinds)
{
    for (const OptionWindowSetup &setup : ListingWindows()) {
        // Copied because the design used when no key is chosen is appended, so that it goes
        // through the same checks as the keyed ones.
        std::vector<KeyEntry> keys = setup.keys;
        if (setup.noKey)
            keys.push_back(*setup.noKey);
        for (const KeyEntry &key : keys) {
            SCOPED_TRACE((setup.name + " " + key.design).toStdString());
            report::Design design = MakeDesign(key.design.toUpper());
            report::Section &details = design.Sections("details");
            EXPECT_EQ(details.kind(), report::Section::Kind::Detail);
            // The check works both ways: a binding without dateKeyToo must have its box in the
            // ordinary designs and must lack it in those of a date key. RunListing skips bindings
            // by the same condition, so the two must change together.
            for (const Binding &b : setup.bindings)
                EXPECT_EQ(HasControl(details, b.box.toLower()), b.dateKeyToo || !key.dateKey) << b.box.toStdString();
            // RunListing writes this text into the label whichever key was chosen, so each design
            // of such a window needs the label.
            if (setup.exceptionalText) {
                EXPECT_TRUE(HasControl(design.Sections("section2"), "lblexceptional"));
            }
            const int printable = design.page().Width() - design.page().leftMargin - design.page().rightMargin;
            for (const report::Section &s : design.AllSections()) {
                for (const report::Control &c : s.ControlsInOrder())
                    EXPECT_LE(c.Rect().right(), printable) << c.Name().toStdString();
            }
        }
    }
}

// A design's report width is what it prints on: the printable width of the
// listings, and the width within which the summary's labels stand.
TEST(Designs, EachPrintsWithinItsReportWidth)
{
    // printable is false for the summary, whose 8070 is not compared with the page but only with
    // the right edges of its controls and the centre of its title.
    const struct {
        const char *design;
        int width;
        bool printable;
    } cases[] = {{"BadgeNumber", 8655, true}, {"DeptDesc", 7929, true}, {"AppName", 11259, true},
                 {"AppCompany", 11175, true}, {"AppDate", 11220, true}, {"Summary", 8070, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.design);
        const report::Design design = MakeDesign(c.design);
        const report::PageSetup &page = design.page();
        if (c.printable) {
            EXPECT_NEAR(page.Width() - page.leftMargin - page.rightMargin, c.width, 1); // odd widths: whole twips
            EXPECT_EQ(page.leftMargin, page.rightMargin);
        }
        int right = 0;
        for (const report::Section &s : design.AllSections()) {
            // x + width is the true right edge; QRect::right() gives one less, so a control at 0
            // with width 100 yields 100 here and 99 there.
            for (const report::Control &control : s.ControlsInOrder())
                right = std::max(right, control.Rect().x() + control.Rect().width());
        }
        EXPECT_LE(right, c.width);
    }
    const QRect title = MakeDesign("Summary").Label("lblreporttitle").Rect();
    EXPECT_EQ(title.x() + title.width() / 2, 8070 / 2);
}

TEST(Designs, CaptionsTitlesAndSubtitlesAsThePreviewShowsThem)
{
    // The texts are compared exactly, spelling and double spaces included, so a change to a
    // design's wording has to be made here too.
    const struct {
        const char *design, *caption, *title, *subtitle;
    } cases[] = {
        {"BadgeNumber", "BadgeNumber", "Badge Number Listing", "Printed By: Badge Number"},
        {"BadgeDesc", "DataReport2", "Badge Number Listing", "Printed By: Badge Description"},
        {"DeptAll", "Department Code Listing", "Department Code Listing", "Printed By: Department #"},
        {"DeptDesc", "DataReport2", "Department Code Listing", "Printed By: Description"},
        {"AppName", "Appointmented Report", "Appointment Report", "Printed By: Name"},
        {"AppCompany", "Appointment Report", "Appointment Report", "Printed By: Company"},
        {"AppDate", "Appointmented Report", "Appointment Report", "Printed By: Date"},
        {"BlackIdN", "Black-Listed", "Black-Listed Report", "Printed By: Identification Number"},
        {"BlackId", "Black-Listed History Report", "Black-Listed  (Released) Report",
         "Printed By: Identification Number"},
        {"BlackName", "Black_listed Report", "Black-Listed (Released) Report", "Printed By: Name"},
        {"BlackCompanyN", "BlackCompany", "Black-Listed Report", "Printed By: Company"},
        {"BlackDate", "Black-Listed History Report", "Black-Listed (Released) Report", "Printed By: Date"},
        {"RegDateInIn", "Registration In Report", "Registration In Report", "Printed By: Date In"},
        {"RegDept", "Registration Out Report", "Registration Out Report", "Printed By: Department Code"},
    };
    for (const auto &c : cases) {
        report::Design d = MakeDesign(c.design);
        EXPECT_EQ(d.Caption(), c.caption);
        EXPECT_EQ(d.Label("lblreporttitle").Caption(), c.title) << c.design;
        bool found = false;
        for (const report::Section &s : d.AllSections()) {
            for (const report::Control &label : s.ControlsInOrder())
                found |= label.Caption() == c.subtitle;
        }
        EXPECT_TRUE(found) << c.design;
    }
    EXPECT_EQ(DesignNames().size(), 30);
}

TEST(Designs, DateFormatsFollowTheOrderOfTheListing)
{
    EXPECT_EQ(MakeDesign("BlackName").TextBox("txtdate").DataFormat(), "dd/MM/yyyy");
    EXPECT_EQ(MakeDesign("BlackDateN").TextBox("txtdate").DataFormat(), "");
    EXPECT_EQ(MakeDesign("BlackDateN").TextBox("txttime").DataFormat(), "h:nn AM/PM");
    // txtdateOut is expected with one format in RegId and another in RegDateIn, so a format cannot
    // be changed for both designs at once.
    EXPECT_EQ(MakeDesign("RegId").TextBox("txtdateOut").DataFormat(), "dd/MM/yyyy");
    EXPECT_EQ(MakeDesign("RegDateIn").TextBox("txtdateOut").DataFormat(), "");
    EXPECT_EQ(MakeDesign("RegDateIn").TextBox("txttimeOut").DataFormat(), "h:nn AM/PM");
    EXPECT_TRUE(MakeDesign("AppName").TextBox("txtname").CanGrow());
    EXPECT_TRUE(MakeDesign("AppCompany").TextBox("txtcompany").CanGrow());
}

TEST(Designs, TheSummaryIsOnePageHeaderNamedDetailsWithItsSeventeenLabels)
{
    report::Design d = MakeDesign("summary");
    // The summary's labels stand in a page header that goes by the name Details, the name
    // RunSummary uses to reach them; in the listings the same name is a detail section.
    report::Section &header = d.Sections("Details");
    EXPECT_EQ(header.kind(), report::Section::Kind::PageHeader);
    EXPECT_EQ(d.Sections("Detail1").Height(), 0);
    QStringList labels{"txtdatefrom", "txtdateto", "txt_countin", "txt_countout", "txt_counttotal"};
    for (const Band &b : Bands())
        labels << b.openLabel << b.doneLabel;
    for (const QString &name : labels)
        EXPECT_TRUE(HasControl(header, name)) << name.toStdString();
    // Five fixed labels and two for each band make 5 + 2 x 6 = 17, so a change in the number of
    // bands shows up here.
    EXPECT_EQ(labels.size(), 17);
    EXPECT_THROW(MakeDesign("NoSuchDesign"), core::RuntimeError);
}

} // namespace
} // namespace desk::reports
