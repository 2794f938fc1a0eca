/*
 * Drives the vehicle type window through its controls and checks the stored rows, the mode word,
 * the visible fields and the message boxes. The first fixture opens that window alone over a table
 * that a test fills when it needs types. Expected boxes are queued before the action that raises
 * them, since the answer is needed while the click is still running. The last test uses the
 * vehicle window's fixture to hold the type window and both vehicle tabs to one rule about pending
 * entries.
 */
#include "desk/gate/vehicles/frm_vehicle_type.h"

#include "desk/gate/gate_test_support.h"
#include "desk/gate/vehicles/vehicle_test_support.h"
#include "desk/testing/rows.h"

#include "desk/base/session.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"

namespace desk::gate {
namespace {

using desk::testing::Box;
using desk::testing::Column;
using desk::testing::ComboItems;
using desk::testing::ErrorBox;
using desk::testing::Row;
using forms::testing::Click;
using forms::testing::SelectTab;
using forms::testing::Type;

// Gives the tests a window of their own and short ways to fill, read and save the types. Inherited
// set-up has to run first, because the extra user is inserted into the database it prepares.
class VehicleTypeTest : public desk::testing::GateWindowTest {
protected:
    void SetUp() override
    {
        GateWindowTest::SetUp();
        // This user may neither modify nor delete, which lets the tests tell the guarded Edit and
        // Delete from the unguarded New.
        desk::testing::PasswordsRow("VIEWER", 2, QString()).Set("usrModify", false).Set("usrDelete", false).Insert();
    }
    void AddTypes()
    {
        // The codes go in out of order on purpose: a result of CAR, LORRY, VAN then shows that the
        // window sorts them.
        for (const auto &[code, desc] : std::vector<std::pair<QString, QString>>{
                 {"VAN", "Delivery van"}, {"CAR", "Saloon car"}, {"LORRY", "Heavy lorry"}})
            Row("preVehicleType").Set("VehicleType", code).Set("VehicleDesc", desc).Insert();
    }
    void Open()
    {
        // Opening again replaces the earlier window, so a test that loops over cases starts each
        // one with fresh controls.
        window = std::make_unique<frmVehicleType>();
        window->Show();
    }
    QStringList Table()
    {
        // One string for each row, as in "CAR|Saloon car", ordered by code so that whole tables
        // can be compared.
        return Column("SELECT VehicleType || '|' || VehicleDesc FROM preVehicleType ORDER BY VehicleType");
    }
    QString Shown() const
    {
        // Reads the code from whichever of the two controls is visible. A result of "|" means that
        // code and description are both empty.
        const QString code = window->txtVehicleType.Visible() ? window->txtVehicleType.Text()
                                                              : window->cboVehicleType.Text();
        return code + "|" + window->txtVehicleDesc.Text();
    }
    void Pick(const QString &code)
    {
        const int index = int(ComboItems(window->cboVehicleType).indexOf(code));
        // A failed assertion leaves only this helper, not the test that called it; the check also
        // keeps an index of -1 from silently clearing the selection.
        ASSERT_GE(index, 0) << code.toStdString();
        // Selecting by index sets off the list's Click, which brings in the description as a
        // user's pick would.
        window->cboVehicleType.SetListIndex(index);
    }
    void Save(const QString &question, int answer = forms::VbYes)
    {
        // The question must be queued before the click, which does not return until the box has
        // its answer.
        boxes->Expect(Box(question, forms::VbQuestion, answer));
        Click(window->cmdSave);
    }

    std::unique_ptr<frmVehicleType> window;
};

// Pins the idle state that other tests start from: the empty code box is shown but locked, the
// list is hidden, and only New, Edit, Delete and Exit can be pressed.
TEST_F(VehicleTypeTest, OpensIdleWithNavigationOff)
{
    Open();
    EXPECT_EQ(window->Caption(), "Vehicle Type Setting");
    EXPECT_EQ(window->Mode(), "Normal");
    EXPECT_TRUE(window->OptionOff.Value());
    EXPECT_TRUE(window->txtVehicleType.Visible());
    EXPECT_FALSE(window->txtVehicleType.Enabled());
    EXPECT_FALSE(window->cboVehicleType.Visible());
    EXPECT_FALSE(window->txtVehicleDesc.Enabled());
    EXPECT_FALSE(window->cmdSave.Enabled());
    EXPECT_FALSE(window->cmdCancel.Enabled());
    for (forms::CommandButton *b : {&window->cmdNew, &window->cmdEdit, &window->cmdDelete, &window->cmdExit})
        EXPECT_TRUE(b->Enabled()) << b->Name().toStdString();
    for (forms::CommandButton *b : {&window->cmdTop, &window->cmdPrevious, &window->cmdNext, &window->cmdEnd})
        EXPECT_FALSE(b->Enabled()) << b->Name().toStdString();
    EXPECT_EQ(window->txtVehicleType.MaxLength(), 10);
    EXPECT_EQ(window->txtVehicleDesc.MaxLength(), 50);
    // An empty result means that no caption is cut off by its control's size.
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*window), QStringList());
}

TEST_F(VehicleTypeTest, NewTypeIsStoredTrimmedAsTypedEvenByAUserWithoutRights)
{
    // The lack of modify and delete rights must not hinder New.
    CurrentSession().CurrentUserId = "VIEWER";
    Open();
    Click(window->cmdNew);
    EXPECT_EQ(window->Mode(), "New");
    EXPECT_TRUE(window->txtVehicleType.Enabled());
    EXPECT_TRUE(window->txtVehicleDesc.Enabled());
    EXPECT_FALSE(window->cmdEdit.Enabled());
    // The outer blanks must be gone from the stored row while the apostrophe survives, here and in
    // the description; an apostrophe pasted into an SQL text would end the string early.
    Type(window->txtVehicleType, "  O'BRIEN  ");
    Type(window->txtVehicleDesc, " Driver's own car ");
    Save("Confirm To Save?");
    EXPECT_EQ(Table(), QStringList({"O'BRIEN|Driver's own car"}));
    EXPECT_EQ(window->Mode(), "Save");
    // A finished save empties both fields and locks the code box again, although the mode word is
    // now "Save" and not "Normal".
    EXPECT_EQ(Shown(), "|");
    EXPECT_FALSE(window->txtVehicleType.Enabled());
    EXPECT_TRUE(window->cmdNew.Enabled());
}

TEST_F(VehicleTypeTest, AfterNewTheKeysTypeTheCode)
{
    Open();
    Click(window->cmdNew);
    // New has disabled itself: the code box holds the focus, Qt's with it,
    // and a space in what the user types is no button press.
    EXPECT_TRUE(window->txtVehicleType.HasFocus());
    EXPECT_EQ(window->focusWidget(), window->txtVehicleType.widget());
    // The keys go to the window, not to the box, so the focus alone decides where they land. Qt's
    // codes for letters are those of the capitals, hence toUpper, while the text keeps its case.
    // The nine characters fit the limit of ten.
    for (QChar c : QStringLiteral("Panel van"))
        window->DeliverKey(c.toUpper().unicode(), Qt::NoModifier, QString(c));
    EXPECT_EQ(window->txtVehicleType.Text(), "Panel van");
    EXPECT_EQ(window->Mode(), "New");
}

TEST_F(VehicleTypeTest, SaveRefusesBlanksAndKeepsTheEntryOpen)
{
    AddTypes();
    // Pointers to members name the button that opens the entry and the box that must get the
    // focus, since the window itself is created anew for each case.
    struct Case {
        const char *what;
        forms::CommandButton frmVehicleType::*mode;
        QString code;
        QString description;
        QString message;
        forms::TextBox frmVehicleType::*focus;
    } cases[] = {
        {"blank code", &frmVehicleType::cmdNew, "   ", "Van", "Vehicle Type cannot be Blank!",
         &frmVehicleType::txtVehicleType},
        {"blank description", &frmVehicleType::cmdNew, "BUS", "  ", "Vehicle Description cannot be Blank!",
         &frmVehicleType::txtVehicleDesc},
        {"edit without a pick", &frmVehicleType::cmdEdit, "", "", "Vehicle Description cannot be Blank!",
         &frmVehicleType::txtVehicleDesc},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        Click((*window).*c.mode);
        const QString mode = window->Mode();
        // An empty string means that the field is left alone. The Edit case needs this, as its
        // code box is hidden.
        if (!c.code.isEmpty())
            Type(window->txtVehicleType, c.code);
        if (!c.description.isEmpty())
            Type(window->txtVehicleDesc, c.description);
        boxes->Expect(Box(c.message, forms::VbExclamation));
        Click(window->cmdSave);
        EXPECT_TRUE(((*window).*c.focus).HasFocus());
        // A refused save must leave the mode as it was, Save enabled and the three stored rows in
        // place.
        EXPECT_EQ(window->Mode(), mode);
        EXPECT_TRUE(window->cmdSave.Enabled());
        EXPECT_EQ(Table().size(), 3);
    }
}

TEST_F(VehicleTypeTest, NoToAQuestionOrAStoredCodeChangesNothing)
{
    AddTypes();
    const QStringList before = Table();
    Open();
    Click(window->cmdNew);
    Type(window->txtVehicleType, "VAN");
    Type(window->txtVehicleDesc, "Another van");
    // After No the entry stays open with its text, which the second attempt below saves without
    // typing it again.
    Save("Confirm To Save?", forms::VbNo);
    EXPECT_EQ(window->Mode(), "New");
    EXPECT_EQ(Shown(), "VAN|Another van");

    // The key refuses the stored code: the common error box, the entry open.
    long number = 0;
    QString description;
    // The same insert is tried directly to learn the number and text of the database's error, so
    // the expected box does not depend on their wording. It fails, so the table stays as it was.
    try {
        DbConnection().Execute("INSERT INTO preVehicleType (VehicleType, VehicleDesc) VALUES ('VAN', 'x')");
    } catch (const core::RuntimeError &e) {
        number = e.Number();
        description = e.Description();
    }
    // Two boxes are queued in the order they appear: the question is answered with Yes before the
    // key refuses the row.
    boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
    boxes->Expect(ErrorBox(number, description));
    Click(window->cmdSave);
    EXPECT_EQ(Table(), before);
    EXPECT_EQ(window->Mode(), "New");
    EXPECT_EQ(Shown(), "VAN|Another van");
}

TEST_F(VehicleTypeTest, EditChangesOnlyTheDescriptionAndDeleteRemovesThePickedType)
{
    AddTypes();
    // A registered vehicle uses the type that is deleted later, to show that the deletion does not
    // reach into the registrations.
    Row("VehicleRegistration").Set("IDNo", "850101015555").Set("VehicleType", "LORRY").Insert();
    Open();
    Click(window->cmdEdit);
    EXPECT_EQ(window->Mode(), "Edit");
    EXPECT_FALSE(window->txtVehicleType.Visible());
    EXPECT_TRUE(window->cboVehicleType.Enabled());
    EXPECT_EQ(ComboItems(window->cboVehicleType), QStringList({"CAR", "LORRY", "VAN"}));
    // The list is filled but nothing is picked yet, so code and description are both empty.
    EXPECT_EQ(Shown(), "|");
    Pick("VAN");
    EXPECT_EQ(Shown(), "VAN|Delivery van");
    // The loaded description is emptied first, so that the box holds only the typed text.
    window->txtVehicleDesc.SetText(QString());
    Type(window->txtVehicleDesc, "  Panel van ");
    Save("Confirm To Update?");
    EXPECT_EQ(Table(), QStringList({"CAR|Saloon car", "LORRY|Heavy lorry", "VAN|Panel van"}));
    EXPECT_EQ(window->Mode(), "Save");

    Click(window->cmdDelete);
    EXPECT_EQ(window->Mode(), "Del");
    EXPECT_FALSE(window->txtVehicleDesc.Enabled());
    Save("Confirm To Delete?"); // nothing picked: nothing removed
    EXPECT_EQ(Table().size(), 3);
    Click(window->cmdDelete);
    Pick("LORRY");
    EXPECT_EQ(Shown(), "LORRY|Heavy lorry");
    Save("Confirm To Delete?", forms::VbNo);
    EXPECT_EQ(window->Mode(), "Del");
    // No second pick is needed: the No before it kept both the mode and the chosen LORRY.
    Save("Confirm To Delete?");
    EXPECT_EQ(Table(), QStringList({"CAR|Saloon car", "VAN|Panel van"}));
    // The vehicle that named it keeps the code.
    EXPECT_EQ(Column("SELECT VehicleType FROM VehicleRegistration"), QStringList({"LORRY"}));
    // Starting another entry reads the list again, so the deleted LORRY is no longer offered.
    Click(window->cmdEdit);
    EXPECT_EQ(ComboItems(window->cboVehicleType), QStringList({"CAR", "VAN"}));
    Click(window->cmdCancel);
    EXPECT_EQ(window->Mode(), "Cancel");
    EXPECT_TRUE(window->txtVehicleType.Visible());
}

TEST_F(VehicleTypeTest, EditAndDeleteAskTheUsersRightsFirst)
{
    AddTypes();
    // The blanks around the id check that it is trimmed before the rights are looked up.
    CurrentSession().CurrentUserId = " VIEWER ";
    Open();
    const struct {
        forms::CommandButton frmVehicleType::*button;
        const char *message;
    } cases[] = {
        {&frmVehicleType::cmdEdit, "User is not allowed to perform Edit task."},
        {&frmVehicleType::cmdDelete, "User is not allowed to perform Delete task."},
    };
    for (const auto &c : cases) {
        boxes->Expect(Box(c.message, forms::VbExclamation));
        Click((*window).*c.button);
        // A refusal comes before anything changes: the mode is still "Normal" and the list of
        // codes stays hidden.
        EXPECT_EQ(window->Mode(), "Normal");
        EXPECT_FALSE(window->cboVehicleType.Visible());
    }
}

TEST_F(VehicleTypeTest, NavigationBrowsesFromBeforeTheFirstToAfterTheLast)
{
    AddTypes();
    Open();
    // Selecting the option by code sets off its Click just as the user would.
    window->OptionOn.SetValue(true);
    for (forms::CommandButton *b : {&window->cmdTop, &window->cmdPrevious, &window->cmdNext, &window->cmdEnd})
        EXPECT_TRUE(b->Enabled()) << b->Name().toStdString();
    EXPECT_EQ(Shown(), "|"); // on the first type, not shown yet
    // The steps form one walk over CAR, LORRY, VAN, each starting where the one before ended, so
    // their order matters. Near the end the position is after VAN: the first Prev returns to VAN,
    // which was already shown, and only the second brings LORRY.
    const struct {
        forms::CommandButton frmVehicleType::*button;
        const char *shown;
    } steps[] = {
        {&frmVehicleType::cmdNext, "LORRY|Heavy lorry"}, // Next first shows the second
        {&frmVehicleType::cmdTop, "CAR|Saloon car"},
        {&frmVehicleType::cmdPrevious, "CAR|Saloon car"}, // now before the first
        {&frmVehicleType::cmdTop, "CAR|Saloon car"},      // Top does nothing there
        {&frmVehicleType::cmdNext, "CAR|Saloon car"},     // back on the first
        {&frmVehicleType::cmdEnd, "VAN|Delivery van"},
        {&frmVehicleType::cmdNext, "VAN|Delivery van"}, // after the last
        {&frmVehicleType::cmdEnd, "VAN|Delivery van"},  // End does nothing there
        {&frmVehicleType::cmdPrevious, "VAN|Delivery van"},
        {&frmVehicleType::cmdPrevious, "LORRY|Heavy lorry"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        Click((*window).*steps[i].button);
        // The index tells apart the steps that press the same button and expect the same text.
        EXPECT_EQ(Shown(), steps[i].shown) << "step " << i;
    }
    // New turns navigation off first.
    Click(window->cmdNew);
    // Off is selected, the step buttons are disabled, and the type last browsed is gone from the
    // fields before the new code is typed.
    EXPECT_TRUE(window->OptionOff.Value());
    EXPECT_FALSE(window->cmdNext.Enabled());
    EXPECT_EQ(Shown(), "|");
}

TEST_F(VehicleTypeTest, NavigationStaysOffWithNoTypesOrAnOpenEntry)
{
    Open();
    // With an empty table On warns and falls back to Off by itself.
    boxes->Expect(Box("No Record found!", forms::VbExclamation));
    window->OptionOn.SetValue(true);
    EXPECT_TRUE(window->OptionOff.Value());
    EXPECT_FALSE(window->cmdTop.Enabled());

    // Now there are rows to browse, so the second refusal can only come from the open entry.
    AddTypes();
    Click(window->cmdNew);
    Type(window->txtVehicleType, "BUS");
    Type(window->txtVehicleDesc, "Coach");
    boxes->Expect(Box("Please complete your entry!", forms::VbExclamation));
    window->OptionOn.SetValue(true);
    EXPECT_TRUE(window->OptionOff.Value());
    EXPECT_FALSE(window->cmdTop.Enabled());
    EXPECT_EQ(Shown(), "BUS|Coach");
    // The focus moves to Save, pointing the user to the button that completes the entry.
    EXPECT_TRUE(window->cmdSave.HasFocus());
    EXPECT_EQ(window->Mode(), "New");
}

// An entry pending in any of the gate's vehicle windows survives a click on
// "On": the user is asked to complete it, and it stays as typed.
struct PendingEntry {
    const char *window;
    // The entry holds references, so the windows and controls it names must outlive it; here they
    // live until the end of the callback that builds the table.
    forms::Window &owner;
    std::function<void()> start; // opens the entry
    forms::TextBox &typed;       // a field of the entry
    // A function and not a stored word, because the mode must be read again after the click, and
    // the two windows keep it in different places.
    std::function<QString()> mode;
    forms::CommandButton &save, &cancel, &top;
    forms::OptionButton &on, &off;
};

using VehicleEntriesTest = desk::testing::VehicleWindowTest;

TEST_F(VehicleEntriesTest, OnLeavesNoEntryPendingInAnyVehicleWindow)
{
    Open([&](FrmVehicleReg &w) {
        // The type window lives beside the vehicle window only for the length of this callback.
        frmVehicleType types;
        types.Show();
        // Builds the entry of either tab. Both read the mode from the one state of the vehicle
        // window, as the tabs share it.
        const auto tab = [&](VehicleTab &t, int index) {
            return PendingEntry{index == 0 ? "vehicle IN" : "vehicle OUT",
                                w,
                                [&w, &t, index] {
                                    // The tab has to be selected before New is pressed, since a
                                    // change of tab resets the tab shown and would drop an entry
                                    // opened earlier.
                                    SelectTab(w.SSTab_Vehicle, index);
                                    Click(t.cmdNew);
                                },
                                t.txtRemarks,
                                [&w] { return ModeWord(w.State.Mode); },
                                t.cmdSave,
                                t.cmdCancel,
                                t.cmdTop,
                                t.OptionOn,
                                t.OptionOff};
        };
        const PendingEntry entries[] = {
            {"Vehicle Type", types,
             [&] {
                 // A code is typed as part of the start, so the entry already holds something
                 // before the description is watched.
                 Click(types.cmdNew);
                 Type(types.txtVehicleType, "BUS");
             },
             types.txtVehicleDesc, [&] { return types.Mode(); }, types.cmdSave, types.cmdCancel, types.cmdTop,
             types.OptionOn, types.OptionOff},
            tab(w.In, 0),
            tab(w.Out, 1),
        };
        for (const PendingEntry &e : entries) {
            SCOPED_TRACE(e.window);
            e.start();
            // The watched text is typed before On is selected; clearing by Off's handler would
            // make it vanish.
            Type(e.typed, "Kept");
            const QString mode = e.mode();
            boxes->Expect(Box("Please complete your entry!", forms::VbExclamation));
            e.on.SetValue(true);
            // On was selected a moment ago, so both buttons are checked: the refusal must have put
            // the choice back to Off.
            EXPECT_TRUE(e.off.Value());
            EXPECT_FALSE(e.on.Value());
            EXPECT_FALSE(e.top.Enabled());
            EXPECT_EQ(e.mode(), mode);
            EXPECT_EQ(e.typed.Text(), "Kept");
            EXPECT_TRUE(e.save.Enabled());
            // Each window tracks its own active control, hence the owner in the table.
            EXPECT_EQ(e.owner.ActiveControl(), &e.save);
            // Cancel closes the entry, so the next one starts from an idle window.
            Click(e.cancel);
        }
    });
}

} // namespace
} // namespace desk::gate
