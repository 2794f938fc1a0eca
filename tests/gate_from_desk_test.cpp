// A visit with declared goods, from the registration desk through the real
// gate windows: the goods are listed in the gate's declaration window at
// check-in and stored with the visit; at check-out the gate's out window lets
// one of them out and the other stays inside.

#include "registration/registration_window_test.h"

#include "gate/frm_item_declaration_in.h"
#include "gate/frm_item_declaration_out.h"
#include "gate/frm_item_to_declare.h"
#include "gate/gate_windows.h"

#include "common/session.h"
#include "db/connection.h"
#include "db/recordset.h"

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
                         .arg(rs.Field(QStringLiteral("LineNo")).toLong())
                         .arg(rs.Field(QStringLiteral("Model")).toString(),
                              rs.Field(QStringLiteral("Description")).toString())
                         .arg(rs.Field(QStringLiteral("Qty")).toLong())
                         .arg(out.isNull() ? QStringLiteral("inside")
                                           : out.toDate().toString(Qt::ISODate) + u' ' +
                                                 rs.Field(QStringLiteral("ItemTimeOut")).toTime().toString());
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

    EXPECT_EQ(Scalar(QStringLiteral("SELECT IDNo FROM ItemDeclaration_Master")).toString(), Card);
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT FlagOut FROM ItemDeclaration_Master")).toBool());
    EXPECT_EQ(Lines(),
              (QStringList{"1: LT-450 / LT-450 in its bag / 1 / inside", "2: CAM-7 / CAM-7 in its bag / 1 / inside"}));
    const qint64 declaration = Scalar(QStringLiteral("SELECT IDId FROM ItemDeclaration_Master")).toLong();

    // Check-out by badge: the desk opens the gate's out window on the visit's
    // declaration; the guard ticks the laptop only and confirms the camera
    // stays behind.
    clock->set(QDateTime(Today, QTime(17, 5, 40)));
    int shown = 0;
    windows->On<frmItemDeclarationOut>([&](frmItemDeclarationOut &w) {
        ++shown;
        EXPECT_EQ(w.cmdOK.Caption(), QStringLiteral("OK"));
        EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(w), QStringList());
        ASSERT_EQ(w.lvwItemDeclaration.ListCount(), 2);
        EXPECT_EQ(w.lvwItemDeclaration.SubItem(0, 1), QString::number(declaration));
        EXPECT_EQ(w.lvwItemDeclaration.SubItem(0, 3), QStringLiteral("LT-450"));
        ToggleCheck(w.lvwItemDeclaration, 0);
        boxes->Expect(Box(QStringLiteral("Some Item declared NOT taken out. Continue register out?"), forms::vbQuestion,
                          forms::vbYes));
        Click(w.cmdOK);
    });
    Click(Reg().CmdNewRegOut);
    for (int i = 0; i < Reg().ComboReg_Badge.ListCount(); ++i)
        if (Reg().ComboReg_Badge.List(i) == QStringLiteral("V01"))
            Reg().ComboReg_Badge.SetListIndex(i);
    EXPECT_EQ(Reg().ComboReg_Id.Text(), Card);
    SaveConfirmed(QStringLiteral("Confirm To Register Out?"));
    EXPECT_EQ(shown, 1);

    // The tick keeps the time as the list shows it, to the minute.
    EXPECT_EQ(Lines(), (QStringList{"1: LT-450 / LT-450 in its bag / 1 / 2026-03-05 17:05:00",
                                    "2: CAM-7 / CAM-7 in its bag / 1 / inside"}));
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT FlagOut FROM ItemDeclaration_Master")).toBool());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DateOut FROM ItemDeclaration_Master")).toDate(), Today);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT KeyedByOut FROM ItemDeclaration_Master")).toString(), "GUARD");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration")).toLong(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID FROM RegistrationOut")).toString(), Card);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TimeOut FROM RegistrationOut")).toTime(), QTime(17, 5));
}

} // namespace
} // namespace desk::testing
