// The gate as a user meets it: the registration desk's calls (made here the
// way the desk makes them) and the main menu's "Item Out" and "Property
// Return".

#include "desk/gate/gate_test_support.h"
#include "desk/gate/gate_windows.h"
#include "desk/gate/goods/frm_item_declaration_in.h"
#include "desk/gate/goods/frm_item_declaration_out.h"
#include "desk/gate/goods/frm_item_declared_search.h"
#include "desk/gate/goods/frm_item_to_declare.h"
#include "desk/gate/property/frm_pr_search.h"
#include "desk/gate/property/frm_property_release_in.h"
#include "desk/gate/property/frm_property_release_out.h"
#include "desk/gate/property/frm_property_to_release.h"
#include "desk/records/declaration_records.h"

#include "desk/base/session.h"
#include "desk/common/window_catalog.h"
#include "desk/common/window_interfaces.h"
#include "desk/shell/shell_windows.h"
#include "desk/shell/tarro_menu.h"
#include "desk/testing/rows.h"
#include "platform/core/clock.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/forms/show.h"

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::PickDate;
using forms::testing::ToggleCheck;
using forms::testing::Type;
using namespace gate;

// The key that ties the helpers together: declarations, the Registration row and releases are all
// made under it, and CheckOut deletes the visit by it.
const QString Visitor = QStringLiteral("800101015001");
// The literal "05 Jan 2026" in the helpers and the stored "2026-01-05" in the first test repeat
// this day, so they must change with it.
const QDate Monday(2026, 1, 5);

// Plays the desk's part around the real gate windows. A test queues a script for a window in
// windows, then a helper or a menu button opens it modally, and the script does the clicking while
// the opening call waits; so a script, and any message box it will meet, must be set before the
// click that opens it. What the windows store is then read back from the database, and clock
// decides the day and time they write.
class GateFlowTest : public DeskTest {
protected:
    // The windows are registered before any is made by name, and the database exists before the
    // login. The level check stops a test early if the login failed, as the menu is used later by
    // Press.
    void SetUp() override
    {
        DeskTest::SetUp();
        RegisterShellWindows();
        RegisterGateWindows();
        WriteCompanyName(QStringLiteral("Orchid Labs"));
        MakeDatabase();
        menu.Show();
        Type(menu.txtUser_ID, QStringLiteral("ADMIN"));
        forms::testing::FocusTo(menu.txtuser_Password);
        Type(menu.txtuser_Password, AdminPassword);
        Click(menu.ButtLogin);
        ASSERT_EQ(CurrentSession().CurrentUserLevel, "1");
        // The employee whom SetListIndex(0) picks as requester in the release test, and whose name
        // that test expects at its end.
        EmployeeRow(QStringLiteral("E7"), QStringLiteral("Mira Lee"), QStringLiteral("ENG")).Insert();
    }
    // Undoes SetUp in reverse: the window registrations go first, then the base fixture.
    void TearDown() override
    {
        ClearWindowCatalog();
        DeskTest::TearDown();
    }

    // Opens the group, then the item in it. The item's window runs its script inside the second
    // click, so the script has to be set beforehand.
    void Press(const char *group, const char *item)
    {
        Click(menu.Button(QLatin1String(group)));
        Click(menu.Button(QLatin1String(item)));
    }

    // The desk's "Item Declaration" button and check-in save.
    void CheckIn(const QStringList &models)
    {
        // Lines from an earlier visit that never went out are handed to the window, so it lists
        // them beside the new ones.
        db::Recordset lines;
        records::OpenVisitorLinesNotTakenOut(lines, DbConnection(), Visitor);
        std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("frmItemDeclarationIn"));
        auto &face = Face<ItemDeclarationInFace>(*window);
        face.SetItemDeclarationDetails(lines);
        // Zero stands for no pending declaration.
        face.SetCurrentKeyId(int(records::FindPendingDeclaration(DbConnection(), Visitor).value_or(0)));
        face.InitParameter(Visitor, "Tan Mei", "Acme", "05 Jan 2026", "09:30 AM");
        face.PopulateItemDeclarationInDetails();
        windows.On<frmItemDeclarationIn>([&](frmItemDeclarationIn &w) {
            for (const QString &model : models) {
                // Set anew for each model before cmdAdd, because that click opens the line dialog
                // and runs this script.
                windows.On<frmItemToDeclare>([&](frmItemToDeclare &line) {
                    Type(line.fields.txtModel, model);
                    Type(line.fields.txtDesc, model + " bag");
                    Type(line.fields.txtQty, "1");
                    Click(line.cmdAction);
                });
                Click(w.cmdAdd);
            }
            Click(w.cmdSave);
        });
        forms::ShowModal(*window, nullptr);
        // A failed assertion here leaves only CheckIn; the calling test goes on.
        ASSERT_TRUE(face.ReturnFlag());
        // The visit row is always dated Monday 9:30, while the declaration takes its day from the
        // clock, which a test may have moved.
        RegistrationRow(Visitor, "V001", Monday, QTime(9, 30)).Insert();
        records::SaveCheckInDeclaration(DbConnection(),
                                        {Visitor, "Tan Mei", "Acme", "ADMIN", core::Today(), QTime(9, 30)},
                                        face.ItemDeclarationDetails());
    }

    // The desk's check-out: the out window, then the visit leaves.
    void CheckOut(const std::function<void(frmItemDeclarationOut &)> &script)
    {
        const std::optional<qint64> pending = records::FindPendingDeclarationOnSite(DbConnection(), Visitor);
        // With neither an open declaration nor an item still inside, the out window is not opened
        // and the script never runs.
        if (pending || records::HasItemsNotTakenOut(DbConnection(), Visitor)) {
            std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("frmItemDeclarationOut"));
            Face<ItemDeclarationOutFace>(*window).InitParameter(int(pending.value_or(0)), Visitor, "Tan Mei", "Acme",
                                                                "05 Jan 2026");
            windows.On<frmItemDeclarationOut>(script);
            forms::ShowModal(*window, nullptr);
        }
        // The visit is removed whatever the script did, so cancelling the out window still lets
        // the visitor leave with the declaration open.
        DbConnection().Execute("DELETE FROM Registration WHERE Id = ?", {Visitor});
    }

    // The desk's "Property Release" button.
    void ReleaseFromTheDesk(const std::function<void(frmPropertyReleaseOut &)> &script)
    {
        // The visitor is passed as bearer before the show; the requester is left for the script to
        // choose.
        std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("frmPropertyReleaseOut"));
        Face<PropertyReleaseOutFace>(*window).InitIDParameter(Visitor, "Tan Mei", "Acme");
        windows.On<frmPropertyReleaseOut>(script);
        forms::ShowModal(*window, &menu);
    }
    void AddReleaseLine(frmPropertyReleaseOut &w, const QString &model)
    {
        // Copies the model into the script, which runs inside the click on cmdAdd below.
        windows.On<frmPropertyToRelease>([=](frmPropertyToRelease &line) {
            Type(line.fields.txtModel, model);
            Type(line.fields.txtDesc, model + " set");
            Type(line.fields.txtQty, "1");
            line.chkReturnable.SetValue(1);
            Click(line.cmdAction);
        });
        Click(w.cmdAdd);
    }

    // Declared before the scripts and the menu, so the fixed time is in place when they are built
    // and outlasts them.
    core::testing::FixedClock clock{QDateTime(Monday, QTime(9, 30))};
    ModalScripts windows;
    TarroMenu menu;
};

TEST_F(GateFlowTest, AnItemLeftBehindAtCheckOutIsFoundUnderItemOutAndTickedOut)
{
    CheckIn({"Laptop", "Camera"});
    CheckOut([&](frmItemDeclarationOut &w) {
        ASSERT_EQ(w.lvwItemDeclaration.ListCount(), 2);
        // Ticks the laptop only, so OK asks about the camera; the expected Yes lets the check-out
        // continue.
        ToggleCheck(w.lvwItemDeclaration, 0);
        boxes->Expect(Box("Some Item declared NOT taken out. Continue register out?", forms::VbQuestion, forms::VbYes));
        Click(w.cmdOK);
    });
    EXPECT_EQ(Column("SELECT Model FROM ItemDeclaration_Details WHERE ItemDateOut IS NULL"), QStringList({"Camera"}));

    // Two days on, so the camera's day out, 2026-01-07, can be told from the laptop's, 2026-01-05.
    clock.SetNow(QDateTime(Monday.addDays(2), QTime(11, 0)));
    windows.On<frmItemDeclarationOut>([&](frmItemDeclarationOut &w) {
        EXPECT_EQ(w.cboIdNo.ListCount(), 1);
        // By a fragment of the name, then by the day in.
        windows.On<frmItemDeclaredSearch>([](frmItemDeclaredSearch &search) {
            search.cboSearchBy.SetText("Name");
            // Matches "Tan Mei" in spite of the capital. This search is cancelled, and the out
            // window must stay empty although a result was found.
            search.cboSearchWord.SetText("mei");
            Click(search.cmdSearch);
            EXPECT_EQ(search.lvwSearchResult.ListCount(), 1);
            Click(search.cmdCancel);
        });
        Click(w.cmdSearch);
        EXPECT_EQ(w.lvwItemDeclaration.ListCount(), 0);
        windows.On<frmItemDeclaredSearch>([](frmItemDeclaredSearch &search) {
            search.cboSearchBy.SetText("Date In");
            // The day the goods came in, not the clock's present day.
            PickDate(search.DTPOut, Monday);
            Click(search.cmdSearch);
            Click(search.cmdOK);
        });
        Click(w.cmdSearch);
        // One line, not two: the laptop already has its day out.
        ASSERT_EQ(w.lvwItemDeclaration.ListCount(), 1);
        EXPECT_EQ(w.lvwItemDeclaration.SubItem(0, 3), "Camera");
        ToggleCheck(w.lvwItemDeclaration, 0);
        boxes->Expect(Box("Saving is completed successfully.", 0));
        Click(w.cmdOK);
        // With its last line out, the visitor is no longer offered.
        EXPECT_EQ(w.cboIdNo.ListCount(), 0);
        Click(w.cmdCancel);
    });
    Press("cmdTracking", "cmdItemOut");
    // Check-in and check-out opened windows too, so only the last three names are compared.
    EXPECT_EQ(windows.Shown().mid(windows.Shown().size() - 3),
              QStringList({"frmItemDeclarationOut", "frmItemDeclaredSearch", "frmItemDeclaredSearch"}));
    EXPECT_EQ(Column("SELECT ItemDateOut FROM ItemDeclaration_Details ORDER BY LineNo"),
              QStringList({"2026-01-05", "2026-01-07"}));
}

// The visitor leaves once with the out window cancelled; at the next visit
// the items still declared are listed beside the new one, and the check-out
// lets out all of them: what stays is left behind and found under Item Out.
TEST_F(GateFlowTest, AfterACancelledOutWindowTheNextVisitTakesItsItemsOnAndTheCheckOutClosesThem)
{
    CheckIn({"Laptop"});
    CheckOut([](frmItemDeclarationOut &w) { Click(w.cmdCancel); });
    clock.SetNow(QDateTime(Monday.addDays(1), QTime(9, 0)));
    CheckIn({"Camera"});
    // Still one open declaration after two check-ins: the camera joined the laptop's instead of
    // starting another.
    EXPECT_EQ(Column("SELECT count(*) FROM ItemDeclaration_Master WHERE FlagOut = 0"), QStringList({"1"}));
    CheckOut([&](frmItemDeclarationOut &w) {
        ASSERT_EQ(w.lvwItemDeclaration.ListCount(), 2);
        EXPECT_EQ(w.lvwItemDeclaration.SubItem(0, 3), "Laptop");
        ToggleCheck(w.lvwItemDeclaration, 0);
        boxes->Expect(Box("Some Item declared NOT taken out. Continue register out?", forms::VbQuestion, forms::VbYes));
        Click(w.cmdOK);
    });
    // The declaration is closed although the camera has no day out; the lookup below must find it
    // by its line.
    EXPECT_EQ(Column("SELECT count(*) FROM ItemDeclaration_Master WHERE FlagOut = 0"), QStringList({"0"}));

    windows.On<frmItemDeclarationOut>([&](frmItemDeclarationOut &w) {
        ASSERT_EQ(w.cboIdNo.ListCount(), 1);
        // Choosing the visitor fills the list without a search.
        w.cboIdNo.SetListIndex(0);
        ASSERT_EQ(w.lvwItemDeclaration.ListCount(), 1);
        EXPECT_EQ(w.lvwItemDeclaration.SubItem(0, 3), "Camera");
        Click(w.cmdCancel);
    });
    Press("cmdTracking", "cmdItemOut");
}

// Follows one release through its whole life: two lines saved, a third added that afternoon, one
// returned, then the other two.
TEST_F(GateFlowTest, AReleaseReopenedTheSameDayIsReturnedLineByLineAndThenLeavesTheLists)
{
    ReleaseFromTheDesk([&](frmPropertyReleaseOut &w) {
        w.cboEmpNo.SetListIndex(0);
        AddReleaseLine(w, "Drill");
        AddReleaseLine(w, "Ladder");
        Click(w.cmdSave);
    });
    // Only the hour moves. The day must stay Monday for the desk to reopen the same release.
    clock.SetNow(QDateTime(Monday, QTime(15, 0)));
    ReleaseFromTheDesk([&](frmPropertyReleaseOut &w) {
        EXPECT_EQ(w.lvwPropertyDetail.ListCount(), 2);
        AddReleaseLine(w, "Cable");
        Click(w.cmdSave);
    });
    // One master row and three numbered lines show that the second save extended the first
    // release.
    EXPECT_EQ(Column("SELECT count(*) FROM PropertyRelease_Master"), QStringList({"1"}));
    EXPECT_EQ(Column("SELECT Model FROM PropertyRelease_Details ORDER BY LineNo"),
              QStringList({"Drill", "Ladder", "Cable"}));

    windows.On<frmPropertyReleaseIn>([&](frmPropertyReleaseIn &w) {
        windows.On<frmPRSearch>([](frmPRSearch &search) {
            search.cboSearchBy.SetText("Bearer Name");
            search.cboSearchWord.SetText("tan");
            Click(search.cmdSearch);
            Click(search.cmdOK);
        });
        Click(w.cmdSearch);
        ASSERT_EQ(w.lvwPropertyDetail.ListCount(), 3);
        // Row 1 is the ladder. Drill and cable are still out, so after the save the release stays
        // selected.
        ToggleCheck(w.lvwPropertyDetail, 1);
        Click(w.cmdSave);
        EXPECT_EQ(w.cboIdenNo.Text(), Visitor);
        ToggleCheck(w.lvwPropertyDetail, 0);
        ToggleCheck(w.lvwPropertyDetail, 2);
        Click(w.cmdSave);
        // The counts cannot be negative, so a sum of 0 means that all three lists are empty.
        EXPECT_EQ(w.cboIdenNo.ListCount() + w.cboEmpNo.ListCount() + w.cboDateRelease.ListCount(), 0);
        Click(w.cmdCancel);
    });
    Press("cmdTracking", "cmdPRReturn");
    EXPECT_EQ(windows.Shown().mid(windows.Shown().size() - 2), QStringList({"frmPropertyReleaseIn", "frmPRSearch"}));
    EXPECT_EQ(Column("SELECT count(*) FROM PropertyRelease_Details WHERE PRReturnDate IS NULL"), QStringList({"0"}));

    // The break window's way in: the requester's release of the day.
    frmPropertyReleaseOut requester;
    // The requester is set before the show, and no bearer is given. The window is made directly
    // and shown without a script, so the test reads it after Show.
    requester.SetEmployeeNumber("E7");
    requester.Show();
    // Returned lines still count here: the day's release opens with all three, though the return
    // window no longer offers it.
    EXPECT_EQ(requester.lvwPropertyDetail.ListCount(), 3);
    EXPECT_EQ(requester.txtIdentification.Text() + '/' + requester.txtEmpName.Text(), Visitor + "/Mira Lee");
}

} // namespace
} // namespace desk::testing
