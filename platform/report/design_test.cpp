/*
 * Checks that references handed out by a design survive later additions, and that a copied design
 * is independent of its source. The tests keep references to sections and controls, add many more
 * around them, then write through the kept references and read back by name, so a moved element
 * would show as a lost edit or a different address.
 */
#include "platform/report/design.h"

#include <gtest/gtest.h>

namespace report {
namespace {

using Kind = Section::Kind;

// Sections keep the printing order of their kinds, so a section added later
// can land before, among or after the ones a caller holds.
TEST(Design, KeptSectionStaysValidWhenSectionsAreAddedAroundIt)
{
    Design d("Listing");
    Section &detail = d.AddSection(Kind::Detail, "Details", 405);
    Section &header = d.AddSection(Kind::PageHeader, "Section2", 1020);
    d.AddSection(Kind::ReportHeader, "Section4", 15);
    d.AddSection(Kind::PageFooter, "Section3", 0);
    // Group headers sort between the page header and the detail, so these twenty are inserted
    // between the two held sections.
    for (int n = 0; n < 20; ++n)
        d.AddSection(Kind::GroupHeader, QStringLiteral("Group%1").arg(n), 300);

    EXPECT_EQ(detail.Name(), "Details");
    EXPECT_EQ(header.Name(), "Section2");
    detail.AddTextBox("txtid", {165, 90, 1290, 210}, "id");
    header.AddLabel("lblid", "Identification #", {165, 630, 1290, 195});
    EXPECT_EQ(d.Sections("Details").ControlsInOrder().size(), 1u);
    EXPECT_EQ(d.TextBox("txtid").DataField(), "id");
    EXPECT_EQ(d.Label("lblid").Caption(), "Identification #");
    // Comparing addresses proves it is the same element, not an equal one; the lower-case name
    // also covers case-blind lookup.
    EXPECT_EQ(&d.Sections("details"), &detail);
    // Added third, yet first in the list, because ReportHeader is the lowest kind.
    EXPECT_EQ(d.AllSections().front().Name(), "Section4");
}

TEST(Design, KeptControlStaysValidWhenControlsAreAdded)
{
    Design d("Listing");
    Section &header = d.AddSection(Kind::PageHeader, "Section2", 1020);
    Control &title = header.AddLabel("lblreporttitle", "Report", {4425, 60, 2850, 420});
    // Enough additions that a container which reallocates as it grows would leave the kept
    // reference dangling.
    for (int n = 0; n < 50; ++n)
        header.AddLabel(QStringLiteral("Label%1").arg(n), "", {0, 0, 100, 195});
    Section &detail = d.AddSection(Kind::Detail, "Details", 405);
    Control &id = detail.AddTextBox("txtid", {165, 90, 1290, 210});
    for (int n = 0; n < 50; ++n)
        detail.AddTextBox(QStringLiteral("txt%1").arg(n), {0, 90, 100, 210});

    title.SetCaption("Triggering Report").SetFont(14, true);
    id.SetDataField("id");
    EXPECT_EQ(d.Label("lblreporttitle").Caption(), "Triggering Report");
    EXPECT_TRUE(d.Label("lblreporttitle").font().bold);
    EXPECT_EQ(&d.TextBox("TXTID"), &id);
    EXPECT_EQ(id.DataField(), "id");
}

// A copy is a new instance: it owns its own sections and controls.
TEST(Design, CopyOwnsItsOwnSectionsAndControls)
{
    Design original("Listing");
    Section &detail = original.AddSection(Kind::Detail, "Details", 405);
    Control &id = detail.AddTextBox("txtid", {165, 90, 1290, 210}, "id");

    Design copy = original;
    copy.TextBox("txtid").SetDataField("other");
    copy.Sections("Details").AddLine("Line1", {0, 0, 1000, 0});

    // The kept reference still points into the original, so it must not see the edit made through
    // the copy.
    EXPECT_EQ(id.DataField(), "id");
    EXPECT_EQ(detail.ControlsInOrder().size(), 1u);
    EXPECT_NE(&copy.TextBox("txtid"), &id);
    // The copied text box plus the added line; the original stays at one.
    EXPECT_EQ(copy.Sections("Details").ControlsInOrder().size(), 2u);
}

} // namespace
} // namespace report
