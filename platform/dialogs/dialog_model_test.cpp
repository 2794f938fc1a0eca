/*
 * Drives dialog models and property sheets without widgets and checks their state and the messages
 * they send. Recorder stores each message its handler gets, so a test can compare the whole
 * sequence, including that nothing was sent. The later tests cover the window style words, the
 * placing of a sheet over its frame, the conversion of dialog units to pixels and the message box
 * call.
 */
#include "platform/dialogs/dialog_model.h"
#include "platform/dialogs/dialog_units.h"
#include "platform/dialogs/message_box.h"
#include "platform/dialogs/property_sheet.h"
#include "platform/forms/testing.h"

#include <gtest/gtest.h>

namespace dialogs {
namespace {

// Static because DialogModel keeps a reference to its template, which must live as long as the
// models built on it.
const DialogTemplate &Sample()
{
    static const DialogTemplate t{7,
                                  "Sample",
                                  {100, 60},
                                  "MS Sans Serif",
                                  8,
                                  {
                                      {10, ControlKind::CheckBox, "Box", {5, 5, 40, 10}},
                                      {11, ControlKind::RadioButton, "One", {5, 20, 40, 10}},
                                      {12, ControlKind::RadioButton, "Two", {5, 32, 40, 10}},
                                      {13, ControlKind::Trackbar, "", {50, 5, 40, 11}},
                                      {14, ControlKind::PushButton, "Go", {50, 40, 40, 14}, true},
                                      {15, ControlKind::Text, "Label", {50, 20, 40, 8}},
                                  }};
    return t;
}

// Records what it hears.
class Recorder : public DialogModel {
public:
    Recorder() : DialogModel(Sample()) {}
    std::vector<Message> heard;

protected:
    bool OnMessage(const Message &m) override
    {
        heard.push_back(m);
        return true;
    }
};

TEST(DialogModel, StartsFromTheTemplateAndIgnoresMissingIds)
{
    Recorder d;
    EXPECT_EQ(d.Text(15), "Label");
    EXPECT_TRUE(d.Enabled(10));
    EXPECT_FALSE(d.Enabled(14)); // disabled in the template
    d.SetText(99, "x");
    d.SetEnabled(99, true);
    EXPECT_EQ(d.Text(99), "");
    EXPECT_FALSE(d.Enabled(99));
    EXPECT_FALSE(d.Has(99));
}

TEST(DialogModel, ClicksChangeTheButtonThenReportIt)
{
    struct Case {
        int id;
        bool done;
        bool box, one, two;
    };
    // Each case starts with radio Two checked and the box clear.
    const Case cases[] = {
        {10, true, true, false, true},   // the box turns over
        {11, true, false, true, false},  // a radio takes the check from the other
        {12, true, false, false, true},  // clicking the checked radio keeps it
        {14, false, false, false, true}, // a disabled button does nothing
        {99, false, false, false, true}, // no such control
    };
    for (const Case &c : cases) {
        Recorder d;
        // SetChecked sends no message, so heard is still empty when the click comes.
        d.SetChecked(12, true);
        EXPECT_EQ(Click(d, c.id), c.done) << c.id;
        EXPECT_EQ(d.Checked(10), c.box) << c.id;
        EXPECT_EQ(d.Checked(11), c.one) << c.id;
        EXPECT_EQ(d.Checked(12), c.two) << c.id;
        const std::vector<Message> expected = c.done ? std::vector<Message>{{MessageKind::Command, c.id, BN_CLICKED}}
                                                     : std::vector<Message>{};
        EXPECT_EQ(d.heard, expected) << c.id;
    }
}

TEST(DialogModel, TrackbarsKeepAnyRangeAndThePositionInside)
{
    Recorder d;
    // The widest range an int can hold; the position is stored as given, with no arithmetic that
    // could overflow.
    d.SetRange(13, INT_MIN, INT_MAX);
    d.SetPosition(13, -2000000000);
    EXPECT_EQ(d.Position(13), -2000000000);
    d.SetRange(13, -10, 10);
    EXPECT_EQ(d.Position(13), -10); // pulled into the new range
    // 50 lies past the end, so the position becomes 10; the code is passed on unchanged and does
    // not decide how far the thumb moves.
    EXPECT_TRUE(Scroll(d, 13, 50, SB_PAGEDOWN));
    EXPECT_EQ(d.Position(13), 10);
    EXPECT_EQ(d.heard, (std::vector<Message>{{MessageKind::HScroll, 13, SB_PAGEDOWN}}));
    EXPECT_FALSE(Scroll(d, 10, 1)); // not a trackbar
    d.SetEnabled(13, false);
    EXPECT_FALSE(Scroll(d, 13, 1));
    EXPECT_EQ(d.heard.size(), 1u);
}

TEST(DialogModel, AnUprightTrackbarScrollsVerticallyAndBothKeepTheirLineAndPageSizes)
{
    static const DialogTemplate t{8,
                                  "Sizes",
                                  {100, 60},
                                  "MS Sans Serif",
                                  8,
                                  {
                                      {13, ControlKind::Trackbar, "", {5, 5, 60, 11}},
                                      {16, ControlKind::Trackbar, "", {70, 5, 11, 50}, false, TextAlign::Left, true},
                                  }};
    const struct {
        int id;
        MessageKind kind;
    } cases[] = {{13, MessageKind::HScroll}, {16, MessageKind::VScroll}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // Recorder is tied to Sample(), so this local type takes over the base constructor to run
        // on another template.
        struct : DialogModel {
            using DialogModel::DialogModel;
            std::vector<Message> heard;
            bool OnMessage(const Message &m) override
            {
                heard.push_back(m);
                return true;
            }
        } d(t);
        d.SetRange(c.id, 0, 255);
        EXPECT_EQ(d.LineSize(c.id), 1);
        EXPECT_EQ(d.PageSize(c.id), 51) << "a fifth of the range until set";
        d.SetLineSize(c.id, 8);
        d.SetPageSize(c.id, 32);
        // A fifth of this range would be 200, so reading 32 shows that the set size wins over the
        // computed one.
        d.SetRange(c.id, 0, 1000);
        EXPECT_EQ(d.LineSize(c.id), 8);
        EXPECT_EQ(d.PageSize(c.id), 32) << "a page size set stays with the range";
        d.SetLineSize(c.id, 0);
        EXPECT_EQ(d.LineSize(c.id), 1);
        EXPECT_TRUE(Scroll(d, c.id, 40, SB_PAGEDOWN));
        EXPECT_EQ(d.heard, (std::vector<Message>{{c.kind, c.id, SB_PAGEDOWN}}));
    }
}

// A page hears InitDialog and SheetSetActive when it is first activated, and activating the shown
// page again sends nothing. Apply reaches only pages that have been shown, so the second page
// hears nothing in the first half.
TEST(PropertySheet, InitialisesPagesWhenFirstShownAndNotifiesTheShownOnes)
{
    using K = MessageKind;
    Recorder first, second;
    PropertySheet sheet;
    sheet.AddPage(first, "First");
    sheet.AddPage(second, "Second");
    EXPECT_EQ(sheet.Active(), -1);
    sheet.Activate(0);
    sheet.Activate(0);
    sheet.Apply();
    sheet.Cancel();
    EXPECT_EQ(first.heard,
              (std::vector<Message>{{K::InitDialog}, {K::SheetSetActive}, {K::SheetApply}, {K::SheetCancel}}));
    EXPECT_TRUE(second.heard.empty());
    first.heard.clear();
    sheet.Activate(1);
    // By now both pages have been shown, so Ok sends SheetApply to each, including the first,
    // which is no longer active.
    sheet.Ok();
    sheet.Activate(0); // initialised once only
    EXPECT_EQ(second.heard,
              (std::vector<Message>{{K::InitDialog}, {K::SheetSetActive}, {K::SheetApply}, {K::SheetKillActive}}));
    EXPECT_EQ(first.heard, (std::vector<Message>{{K::SheetKillActive}, {K::SheetApply}, {K::SheetSetActive}}));
    EXPECT_EQ(sheet.Active(), 0);
}

TEST(DialogModel, KeepsItsWindowsStyleWordsByIndex)
{
    // A local copy, declared before the model because the model refers to it.
    DialogTemplate child = Sample();
    child.style = WS_CHILD | WS_VISIBLE;
    DialogModel page(child);
    std::vector<int> changes;
    page.Changed = [&](int id) { changes.push_back(id); };
    EXPECT_EQ(uint32_t(page.GetWindowLong(GWL_STYLE)), WS_CHILD | WS_VISIBLE);
    EXPECT_FALSE(page.TabReachesInside());
    // SetWindowLong returns the word it replaces: 0 here, and WS_EX_CONTROLPARENT when the word is
    // cleared again.
    EXPECT_EQ(page.SetWindowLong(GWL_EXSTYLE, int32_t(WS_EX_CONTROLPARENT)), 0);
    EXPECT_TRUE(page.TabReachesInside());
    EXPECT_EQ(uint32_t(page.SetWindowLong(GWL_EXSTYLE, 0)), WS_EX_CONTROLPARENT);
    // Another index keeps nothing; an unchanged word tells no one.
    EXPECT_EQ(page.SetWindowLong(-21, 5), 0);
    EXPECT_EQ(page.GetWindowLong(-21), 0);
    page.SetWindowLong(GWL_EXSTYLE, 0);
    // Setting and clearing the extended style gives the two entries; the unknown index and the
    // repeated 0 add none.
    EXPECT_EQ(changes, (std::vector<int>{0, 0}));
    // A sheet starts as a top-level window.
    PropertySheet sheet;
    EXPECT_EQ(sheet.GetWindowLong(GWL_STYLE), 0);
    EXPECT_TRUE(sheet.TabReachesInside());
}

TEST(PropertySheet, GoesAMarginUpAndLeftOfItsFrame)
{
    // The margin is 7 pixels each way: 11 - 7 = 4 and 0 - 7 = -7.
    EXPECT_EQ(PropertySheet::PlaceOver(QRect(11, 0, 357, 306)), QPoint(4, -7));
}

TEST(DialogUnits, ScaleByTheFontsBaseUnitsRounded)
{
    const BaseUnits base{6, 13};
    // Widths are multiplied by 6/4 and heights by 13/8: 252 becomes 378, and 196 becomes 318.5,
    // rounded to 319.
    EXPECT_EQ(ToPixels(QSize(252, 196), base), QSize(378, 319));
    EXPECT_EQ(ToPixels(QRect(7, 0, 238, 188), base), QRect(11, 0, 357, 306));
    // Halves round away from zero: -3 * 6 / 4 = -4.5 becomes -5, while -5 * 13 / 8 = -8.125
    // becomes -8.
    EXPECT_EQ(ToPixels(QRect(-3, -5, 1, 1), base), QRect(-5, -8, 2, 2));
    // These depend on the font found on the system, so a range is checked, not one value.
    const BaseUnits ours = BaseUnitsOf(DialogFont(Sample()));
    EXPECT_GE(ours.x, 5);
    EXPECT_LE(ours.x, 7);
    EXPECT_GE(ours.y, 12);
    EXPECT_LE(ours.y, 14);
}

TEST(MessageBox, GoesThroughTheFormsSeam)
{
    // The scripted boxes answer IDNO, so no real window waits for a user.
    forms::testing::ScriptedMessageBoxes boxes(
        {{"Replace it?", IDNO, forms::VbQuestion, forms::VbYesNo, QStringLiteral("Setup")}});
    EXPECT_EQ(MessageBox("Replace it?", "Setup", MB_YESNO | MB_ICONQUESTION), IDNO);
}

} // namespace
} // namespace dialogs
