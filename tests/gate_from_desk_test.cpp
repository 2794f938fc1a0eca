// The registration desk through the real gate windows. A visit with declared
// goods: the goods are listed in the gate's declaration window at check-in
// and stored with the visit; at check-out the gate's out window lets one of
// them out and the other stays inside. Company property released to a
// visitor: released at the desk, reopened the same day for one more line,
// returned line by line in the return window until the release leaves its
// lists, and opened at last the way the break window opens it, for the
// requester.

#include "desk/registration/registration_window_test.h"

#include "desk/gate/gate_windows.h"
#include "desk/gate/goods/frm_item_declaration_in.h"
#include "desk/gate/goods/frm_item_declaration_out.h"
#include "desk/gate/goods/frm_item_to_declare.h"
#include "desk/gate/property/frm_pr_search.h"
#include "desk/gate/property/frm_property_release_in.h"
#include "desk/gate/property/frm_property_release_out.h"
#include "desk/gate/property/frm_property_to_release.h"

#include "desk/base/session.h"
#include "desk/common/window_catalog.h"
#include "desk/common/window_interfaces.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/forms/show.h"

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::ToggleCheck;
using forms::testing::Type;
using namespace gate;

class GateFromDeskTest : public RegistrationWindowTest {
protected:
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        // The real gate windows take the place of the fakes under their names.
        RegisterGateWindows();
        Open();
    }

    // "Reg. Out", then the visit chosen by its badge in the list.
    void ChooseVisitToCheckOut(const QString &badge)
    {
        Click(Reg().CmdNewRegOut);
        for (int i = 0; i < Reg().ComboReg_Badge.ListCount(); ++i)
            if (Reg().ComboReg_Badge.List(i) == badge)
                Reg().ComboReg_Badge.SetListIndex(i);
    }

    // "line: model / description / qty / day out time out" of every stored line.
    QStringList Lines()
    {
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT LineNo, Model, Description, Qty, ItemDateOut, ItemTimeOut "
                               "FROM ItemDeclaration_Details ORDER BY LineNo"),
                {}, DbConnection());
        QStringList lines;
        for (; !rs.Eof(); rs.MoveNext()) {
            const core::Value out = rs.Field(QStringLiteral("ItemDateOut"));
            lines << QStringLiteral("%1: %2 / %3 / %4 / %5")
                         .arg(rs.Field(QStringLiteral("LineNo")).ToLong())
                         .arg(rs.Field(QStringLiteral("Model")).ToString(),
                              rs.Field(QStringLiteral("Description")).ToString())
                         .arg(rs.Field(QStringLiteral("Qty")).ToLong())
                         .arg(out.IsNull() ? QStringLiteral("inside")
                                           : out.ToDate().toString(Qt::ISODate) + u' ' +
                                                 rs.Field(QStringLiteral("ItemTimeOut")).ToTime().toString());
        }
        return lines;
    }
};

TEST_F(GateFromDeskTest, GoodsDeclaredAtCheckInLeaveOneByOneThroughTheGateAtCheckOut)
{
    // Check-in: the desk's "Item Declaration" opens the gate's window, where
    // the guard adds two lines through its line dialog and presses OK.
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"));
    const QStringList models = {QStringLiteral("LT-450"), QStringLiteral("CAM-7")};
    int added = 0;
    windows->On<frmItemToDeclare>([&](frmItemToDeclare &line) {
        const QString model = models.value(added++);
        Type(line.fields.txtModel, model);
        Type(line.fields.txtDesc, model + QStringLiteral(" in its bag"));
        Type(line.fields.txtQty, QStringLiteral("1"));
        Click(line.cmdAction);
    });
    windows->On<frmItemDeclarationIn>([&](frmItemDeclarationIn &w) {
        EXPECT_EQ(w.txtIdentification.Text(), Card);
        EXPECT_EQ(w.txtName.Text(), QStringLiteral("Tan Ah Kow"));
        EXPECT_EQ(w.lvwItemDetail.ListCount(), 0);
        EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(w), QStringList());
        Click(w.cmdAdd);
        Click(w.cmdAdd);
        EXPECT_EQ(w.lvwItemDetail.ListCount(), 2);
        Click(w.cmdSave);
    });
    Click(Reg().cmdItemDeclaration);
    ASSERT_TRUE(Reg().ItemDeclarationChanged);
    SaveConfirmed();

    EXPECT_EQ(Scalar(QStringLiteral("SELECT IDNo FROM ItemDeclaration_Master")).ToString(), Card);
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT FlagOut FROM ItemDeclaration_Master")).ToBool());
    EXPECT_EQ(Lines(),
              (QStringList{"1: LT-450 / LT-450 in its bag / 1 / inside", "2: CAM-7 / CAM-7 in its bag / 1 / inside"}));
    const qint64 declaration = Scalar(QStringLiteral("SELECT IDId FROM ItemDeclaration_Master")).ToLong();

    // Check-out by badge: the desk opens the gate's out window on the visit's
    // declaration; the guard ticks the laptop only and confirms the camera
    // stays behind.
    clock->SetNow(QDateTime(Today, QTime(17, 5, 40)));
    int shown = 0;
    windows->On<frmItemDeclarationOut>([&](frmItemDeclarationOut &w) {
        ++shown;
        EXPECT_EQ(w.cmdOK.Caption(), QStringLiteral("OK"));
        EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(w), QStringList());
        ASSERT_EQ(w.lvwItemDeclaration.ListCount(), 2);
        EXPECT_EQ(w.lvwItemDeclaration.SubItem(0, 1), QString::number(declaration));
        EXPECT_EQ(w.lvwItemDeclaration.SubItem(0, 3), QStringLiteral("LT-450"));
        ToggleCheck(w.lvwItemDeclaration, 0);
        boxes->Expect(Box(QStringLiteral("Some Item declared NOT taken out. Continue register out?"), forms::VbQuestion,
                          forms::VbYes));
        Click(w.cmdOK);
    });
    ChooseVisitToCheckOut(QStringLiteral("V01"));
    EXPECT_EQ(Reg().ComboReg_Id.Text(), Card);
    SaveConfirmed(QStringLiteral("Confirm To Register Out?"));
    EXPECT_EQ(shown, 1);

    // The tick keeps the time as the list shows it, to the minute.
    EXPECT_EQ(Lines(), (QStringList{"1: LT-450 / LT-450 in its bag / 1 / 2026-03-05 17:05:00",
                                    "2: CAM-7 / CAM-7 in its bag / 1 / inside"}));
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT FlagOut FROM ItemDeclaration_Master")).ToBool());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DateOut FROM ItemDeclaration_Master")).ToDate(), Today);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT KeyedByOut FROM ItemDeclaration_Master")).ToString(), "GUARD");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration")).ToLong(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID FROM RegistrationOut")).ToString(), Card);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TimeOut FROM RegistrationOut")).ToTime(), QTime(17, 5));
}

class PropertyFromDeskTest : public GateFromDeskTest {
protected:
    void SetUp() override
    {
        GateFromDeskTest::SetUp();
        OnSite(Card, QStringLiteral("Tan Ah Kow"), QStringLiteral("V01"));
        EmployeeRow(QStringLiteral("E7"), QStringLiteral("Mira Lee"), QStringLiteral("ENG")).Insert();
        EmployeeRow(QStringLiteral("E9"), QStringLiteral("Omar Ray"), QStringLiteral("ADM")).Insert();
        // Each window runs the script set for its next opening.
        windows->On<frmPropertyReleaseOut>([this](frmPropertyReleaseOut &w) { releaseScript(w); });
        windows->On<frmPropertyReleaseIn>([this](frmPropertyReleaseIn &w) { returnScript(w); });
        windows->On<frmPRSearch>([this](frmPRSearch &w) { searchScript(w); });
        windows->On<frmPropertyToRelease>([this](frmPropertyToRelease &line) {
            const QString model = models.takeFirst();
            Type(line.fields.txtModel, model);
            Type(line.fields.txtDesc, model + QStringLiteral(" of the workshop"));
            Type(line.fields.txtQty, QStringLiteral("1"));
            line.chkReturnable.SetValue(1);
            Click(line.cmdAction);
        });
    }

    // "Add Item" once a model, each line returnable.
    void AddLines(frmPropertyReleaseOut &w, const QStringList &added)
    {
        models = added;
        for (int i = 0; i < added.size(); ++i)
            Click(w.cmdAdd);
        EXPECT_TRUE(models.isEmpty());
    }
    static void Choose(forms::ComboBox &box, const QString &entry)
    {
        for (int i = 0; i < box.ListCount(); ++i)
            if (box.List(i) == entry)
                return box.SetListIndex(i);
        ADD_FAILURE() << entry.toStdString() << " is not offered";
    }
    static int ListsLength(const frmPropertyReleaseIn &w)
    {
        return w.cboIdenNo.ListCount() + w.cboEmpNo.ListCount() + w.cboDateRelease.ListCount();
    }

    // "line: model / day returned time returned" of every stored line.
    QStringList ReleasedLines()
    {
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT LineNo, Model, PRReturnDate, PRReturnTime FROM PropertyRelease_Details "
                               "ORDER BY LineNo"),
                {}, DbConnection());
        QStringList lines;
        for (; !rs.Eof(); rs.MoveNext()) {
            const core::Value back = rs.Field(QStringLiteral("PRReturnDate"));
            lines << QStringLiteral("%1: %2 / %3")
                         .arg(rs.Field(QStringLiteral("LineNo")).ToLong())
                         .arg(rs.Field(QStringLiteral("Model")).ToString(),
                              back.IsNull() ? QStringLiteral("out")
                                            : back.ToDate().toString(Qt::ISODate) + u' ' +
                                                  rs.Field(QStringLiteral("PRReturnTime")).ToTime().toString());
        }
        return lines;
    }

    std::function<void(frmPropertyReleaseOut &)> releaseScript;
    std::function<void(frmPropertyReleaseIn &)> returnScript;
    std::function<void(frmPRSearch &)> searchScript;
    QStringList models;
};

TEST_F(PropertyFromDeskTest, PropertyReleasedAtTheDeskComesBackLineByLineAndTheReleaseLeavesTheLists)
{
    // The desk's "Property Release" on the visit being checked out: the
    // visitor is the bearer; the guard picks the requester and adds two lines.
    ChooseVisitToCheckOut(QStringLiteral("V01"));
    ASSERT_EQ(Reg().ComboReg_Id.Text(), Card);
    ASSERT_TRUE(Reg().cmdPropertyRelease.Enabled());
    releaseScript = [&](frmPropertyReleaseOut &w) {
        EXPECT_EQ(QStringList({w.txtIdentification.Text(), w.txtName.Text(), w.txtCompany.Text()}),
                  QStringList({Card, "Tan Ah Kow", "Acme Works"}));
        EXPECT_EQ(w.CurrentRelease(), 0);
        EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(w), QStringList());
        Choose(w.cboEmpNo, QStringLiteral("E7"));
        EXPECT_EQ(w.txtEmpName.Text(), QStringLiteral("Mira Lee"));
        AddLines(w, {QStringLiteral("Drill"), QStringLiteral("Ladder")});
        Click(w.cmdSave);
        EXPECT_FALSE(w.IsLoaded());
    };
    Click(Reg().cmdPropertyRelease);
    EXPECT_EQ(ReleasedLines(), QStringList({"1: Drill / out", "2: Ladder / out"}));
    const qint64 release = Scalar(QStringLiteral("SELECT PRId FROM PropertyRelease_Master")).ToLong();

    // Later the same day the button reopens that release for one more line.
    clock->SetNow(QDateTime(Today, QTime(16, 10)));
    releaseScript = [&](frmPropertyReleaseOut &w) {
        EXPECT_EQ(w.CurrentRelease(), release);
        EXPECT_EQ(w.cboEmpNo.Text(), QStringLiteral("E7"));
        EXPECT_EQ(w.lvwPropertyDetail.ListCount(), 2);
        AddLines(w, {QStringLiteral("Cable")});
        Click(w.cmdSave);
    };
    Click(Reg().cmdPropertyRelease);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PropertyRelease_Master")).ToLong(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BearerIDNo FROM PropertyRelease_Master")).ToString(), Card);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TimeOut FROM PropertyRelease_Master")).ToTime(), QTime(16, 10));
    EXPECT_EQ(ReleasedLines(), QStringList({"1: Drill / out", "2: Ladder / out", "3: Cable / out"}));
    Click(Reg().CmdCancelReg);

    // The return window: the release found by a fragment of the bearer's
    // name, the ladder ticked back; the release stays open.
    clock->SetNow(QDateTime(Today, QTime(17, 20)));
    searchScript = [&](frmPRSearch &search) {
        search.cboSearchBy.SetText(QStringLiteral("Bearer Name"));
        search.cboSearchWord.SetText(QStringLiteral("ah k"));
        Click(search.cmdSearch);
        EXPECT_EQ(search.lvwSearchResult.ListCount(), 1);
        Click(search.cmdOK);
    };
    returnScript = [&](frmPropertyReleaseIn &w) {
        EXPECT_EQ(w.cboIdenNo.ListCount(), 1);
        Click(w.cmdSearch);
        EXPECT_EQ(w.cboIdenNo.Text(), Card);
        ASSERT_EQ(w.lvwPropertyDetail.ListCount(), 3);
        EXPECT_EQ(w.lvwPropertyDetail.SubItem(1, 3), QStringLiteral("Ladder"));
        ToggleCheck(w.lvwPropertyDetail, 1);
        Click(w.cmdSave);
        EXPECT_EQ(w.cboIdenNo.Text(), Card);
        EXPECT_EQ(ListsLength(w), 3);
        Click(w.cmdCancel);
    };
    OpenModal(QStringLiteral("frmPropertyReleaseIn"), window.get());
    EXPECT_EQ(ReleasedLines(), QStringList({"1: Drill / out", "2: Ladder / 2026-03-05 17:20:00", "3: Cable / out"}));

    // The next day the rest comes back, picked by the requester: with the
    // last line in, the release is no longer offered.
    clock->SetNow(QDateTime(Today.addDays(1), QTime(8, 45)));
    returnScript = [&](frmPropertyReleaseIn &w) {
        Choose(w.cboEmpNo, QStringLiteral("E7"));
        ASSERT_EQ(w.lvwPropertyDetail.ListCount(), 3);
        EXPECT_TRUE(w.lvwPropertyDetail.Checked(1));
        ToggleCheck(w.lvwPropertyDetail, 0);
        ToggleCheck(w.lvwPropertyDetail, 2);
        Click(w.cmdSave);
        EXPECT_EQ(w.lvwPropertyDetail.ListCount(), 0);
        EXPECT_EQ(ListsLength(w), 0);
        Click(w.cmdCancel);
    };
    OpenModal(QStringLiteral("frmPropertyReleaseIn"), window.get());
    returnScript = [&](frmPropertyReleaseIn &w) {
        EXPECT_EQ(ListsLength(w), 0);
        Click(w.cmdCancel);
    };
    OpenModal(QStringLiteral("frmPropertyReleaseIn"), window.get());
    EXPECT_EQ(ReleasedLines(), QStringList({"1: Drill / 2026-03-06 08:45:00", "2: Ladder / 2026-03-05 17:20:00",
                                            "3: Cable / 2026-03-06 08:45:00"}));
    EXPECT_EQ(windows->Shown().count(QStringLiteral("frmPropertyReleaseIn")), 3);
    EXPECT_EQ(windows->Shown().count(QStringLiteral("frmPRSearch")), 1);
}

TEST_F(PropertyFromDeskTest, TheRequesterWayReopensTheRequestersReleaseOfTheDay)
{
    ChooseVisitToCheckOut(QStringLiteral("V01"));
    ASSERT_EQ(Reg().ComboReg_Id.Text(), Card);
    releaseScript = [&](frmPropertyReleaseOut &w) {
        Choose(w.cboEmpNo, QStringLiteral("E9"));
        AddLines(w, {QStringLiteral("Drill")});
        Click(w.cmdSave);
    };
    Click(Reg().cmdPropertyRelease);
    Click(Reg().CmdCancelReg);

    // As the break window opens it: made by name, the requester set before
    // the show; the bearer is shown and the requester fixed.
    clock->SetNow(QDateTime(Today, QTime(15, 0)));
    std::unique_ptr<forms::Window> requester = MakeWindow(QStringLiteral("frmPropertyReleaseOut"));
    ASSERT_TRUE(requester);
    Face<PropertyReleaseEmployeeFace>(*requester).SetEmployeeNumber(QStringLiteral("E9"));
    releaseScript = [&](frmPropertyReleaseOut &w) {
        EXPECT_EQ(w.CurrentRelease(), Scalar(QStringLiteral("SELECT PRId FROM PropertyRelease_Master")).ToLong());
        EXPECT_EQ(QStringList({w.cboEmpNo.Text(), w.txtEmpName.Text(), w.txtDept.Text()}),
                  QStringList({"E9", "Omar Ray", "ADM"}));
        EXPECT_FALSE(w.cboEmpNo.Enabled());
        EXPECT_EQ(QStringList({w.txtIdentification.Text(), w.txtName.Text(), w.txtCompany.Text()}),
                  QStringList({Card, "Tan Ah Kow", "Acme Works"}));
        EXPECT_EQ(w.lvwPropertyDetail.ListCount(), 1);
        EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(w), QStringList());
        AddLines(w, {QStringLiteral("Torch")});
        Click(w.cmdSave);
    };
    forms::ShowModal(*requester, window.get());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PropertyRelease_Master")).ToLong(), 1);
    EXPECT_EQ(ReleasedLines(), QStringList({"1: Drill / out", "2: Torch / out"}));
}

} // namespace
} // namespace desk::testing
