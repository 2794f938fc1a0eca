#include "desk/gate/gate_test_support.h"
#include "desk/gate/gate_windows.h"
#include "desk/gate/goods/frm_item_declaration_in.h"
#include "desk/gate/goods/frm_item_to_declare.h"
#include "desk/records/declaration_records.h"

#include "desk/base/session.h"
#include "desk/common/window_catalog.h"
#include "desk/common/window_interfaces.h"
#include "platform/db/recordset.h"
#include "platform/forms/show.h"

namespace desk::testing {
namespace {

using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::ClickItem;
using forms::testing::DoubleClickItem;
using forms::testing::Type;
using gate::frmItemDeclarationIn;
using gate::frmItemToDeclare;

const QString Visitor = QStringLiteral("800101015001");

QStringList Record(db::Recordset &record)
{
    QStringList rows;
    if (record.RecordCount() == 0)
        return rows;
    for (record.MoveFirst(); !record.Eof(); record.MoveNext()) {
        QStringList values;
        for (int i = 0; i < record.FieldCount(); ++i)
            values << record.FieldName(i) + '=' + record.Field(i).ToString();
        rows << values.join(u' ');
    }
    return rows;
}

class ItemDeclarationInTest : public GateWindowTest {
protected:
    // The registration desk's "Item Declaration" button: the window made by
    // name, handed the lines and the visitor in the desk's order, shown with
    // the script, and what the desk reads back.
    void OpenFromTheDesk(db::Recordset &lines, int pendingId, const std::function<void(frmItemDeclarationIn &)> &script)
    {
        std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("frmItemDeclarationIn"));
        ASSERT_TRUE(window);
        auto &face = Face<ItemDeclarationInFace>(*window);
        face.SetItemDeclarationDetails(lines);
        face.SetCurrentKeyId(pendingId);
        face.InitParameter(" " + Visitor + " ", " Tan Mei ", " Acme ", "05 Jan 2026", "09:30 AM");
        face.PopulateItemDeclarationInDetails();
        windows.On<frmItemDeclarationIn>(script);
        forms::ShowModal(*window, nullptr);
        returnFlag = face.ReturnFlag();
        idNumber = face.IdentificationNumber();
        returned = Record(face.ItemDeclarationDetails());
    }

    void AddLine(frmItemDeclarationIn &w, const QString &model, const QString &quantity)
    {
        windows.On<frmItemToDeclare>([=](frmItemToDeclare &line) {
            Type(line.fields.txtModel, model);
            Type(line.fields.txtDesc, model + " item");
            Type(line.fields.txtQty, quantity);
            Click(line.cmdAction);
        });
        Click(w.cmdAdd);
    }

    bool returnFlag = false;
    QString idNumber;
    QStringList returned;
};

TEST_F(ItemDeclarationInTest, TheDeskHandsTheVisitorsLinesInAndReadsTheConfirmedRecordBack)
{
    const qint64 earlier = AddDeclaration(Visitor, true, Monday.addDays(-7));
    AddDeclaredLine(earlier, 2);
    const qint64 pending = AddDeclaration(Visitor, false, Monday);
    AddDeclaredLine(pending, 1);
    db::Recordset lines;
    records::OpenVisitorLinesNotTakenOut(lines, DbConnection(), Visitor);

    OpenFromTheDesk(lines, int(pending), [&](frmItemDeclarationIn &w) {
        EXPECT_EQ(w.Caption(), "Item Declaration ( Non Company Property )");
        EXPECT_EQ(QStringList({w.txtIdentification.Text(), w.txtName.Text(), w.txtCompany.Text(), w.txtKeyedBy.Text(),
                               w.txtDateIn.Text(), w.txtTimeIn.Text()}),
                  QStringList({Visitor, "Tan Mei", "Acme", "GUARD", "05 Jan 2026", "09:30 AM"}));
        EXPECT_EQ(ListRows(w.lvwItemDetail), QStringList({QStringLiteral("1|M1|D1|1||%1|1").arg(pending),
                                                          QStringLiteral("2|M2|D2|1||%1|2").arg(earlier)}));
        EXPECT_TRUE(w.cmdRemove.Enabled()); // the first row is of the pending declaration
        ClickItem(w.lvwItemDetail, 1);
        EXPECT_FALSE(w.cmdRemove.Enabled()); // left behind on an earlier visit
        AddLine(w, "Laptop", "007");
        EXPECT_EQ(w.lvwItemDetail.SelectedIndex(), 2);
        EXPECT_TRUE(w.cmdRemove.Enabled());
        EXPECT_EQ(CaptionsThatDoNotFit(w), QStringList());
        Click(w.cmdSave);
    });
    EXPECT_TRUE(returnFlag);
    EXPECT_EQ(idNumber, Visitor);
    EXPECT_EQ(returned,
              QStringList({QStringLiteral("LineNo=1 Model=M1 Description=D1 Qty=1 Remarks= IDId=%1").arg(pending),
                           QStringLiteral("LineNo=2 Model=M2 Description=D2 Qty=1 Remarks= IDId=%1").arg(earlier),
                           "LineNo=3 Model=Laptop Description=Laptop item Qty=7 Remarks= IDId=0"}));
    // The record handed in is not the one built.
    EXPECT_EQ(lines.RecordCount(), 2);
    EXPECT_EQ(lines.FieldCount(), 8);
}

TEST_F(ItemDeclarationInTest, AnEmptyListIsRefusedAndTheCloseBoxLeavesTheFlagNo)
{
    db::Recordset lines;
    records::OpenVisitorLinesNotTakenOut(lines, DbConnection(), Visitor);
    OpenFromTheDesk(lines, 0, [&](frmItemDeclarationIn &w) {
        EXPECT_FALSE(w.cmdRemove.Enabled());
        boxes->Expect(Box("Item Declaration detail cannot be blank!", forms::VbExclamation));
        Click(w.cmdSave);
        EXPECT_TRUE(w.IsLoaded());
    });
    EXPECT_FALSE(returnFlag);
    EXPECT_EQ(returned, QStringList());
    EXPECT_EQ(idNumber, Visitor);
}

TEST_F(ItemDeclarationInTest, RemoveAsksOnlyForRemovableLinesAndNeverRenumbers)
{
    const qint64 earlier = AddDeclaration(Visitor, true, Monday.addDays(-7));
    AddDeclaredLine(earlier, 1);
    db::Recordset lines;
    records::OpenVisitorLinesNotTakenOut(lines, DbConnection(), Visitor);
    OpenFromTheDesk(lines, 0, [&](frmItemDeclarationIn &w) {
        for (const char *model : {"A", "B", "C"})
            AddLine(w, model, "1");
        // An update of the line left behind enables the button, which still
        // does nothing for that line.
        windows.On<frmItemToDeclare>([](frmItemToDeclare &line) {
            EXPECT_EQ(line.cmdAction.Caption(), "Update");
            line.fields.txtRemarks.SetText("at the desk");
            Click(line.cmdAction);
        });
        DoubleClickItem(w.lvwItemDetail, 0);
        EXPECT_TRUE(w.cmdRemove.Enabled());
        Click(w.cmdRemove); // no question
        EXPECT_EQ(w.lvwItemDetail.ListCount(), 4);

        ClickItem(w.lvwItemDetail, 2);
        boxes->Expect(Box("Confirm to REMOVE the selected line items?", forms::VbQuestion, forms::VbNo));
        Click(w.cmdRemove);
        EXPECT_EQ(w.lvwItemDetail.ListCount(), 4);
        boxes->Expect(Box("Confirm to REMOVE the selected line items?", forms::VbQuestion, forms::VbYes));
        Click(w.cmdRemove);
        EXPECT_EQ(w.lvwItemDetail.ListCount(), 3);
        AddLine(w, "D", "2");
        QStringList numbers;
        for (int row = 0; row < w.lvwItemDetail.ListCount(); ++row)
            numbers << w.lvwItemDetail.ItemText(row) + ':' + w.lvwItemDetail.SubItem(row, 1);
        EXPECT_EQ(numbers, QStringList({"1:M1", "2:A", "4:C", "4:D"}));
        Click(w.cmdCancel);
    });
    EXPECT_FALSE(returnFlag);
}

TEST_F(ItemDeclarationInTest, ASecondOpeningShowsTheLastConfirmedLinesWithFreshNumbers)
{
    db::Recordset none;
    records::OpenVisitorLinesNotTakenOut(none, DbConnection(), Visitor);
    std::unique_ptr<forms::Window> first = MakeWindow(QStringLiteral("frmItemDeclarationIn"));
    auto &face = Face<ItemDeclarationInFace>(*first);
    face.SetItemDeclarationDetails(none);
    face.PopulateItemDeclarationInDetails();
    windows.On<frmItemDeclarationIn>([&](frmItemDeclarationIn &w) {
        AddLine(w, "A", "1");
        AddLine(w, "B", "1");
        ClickItem(w.lvwItemDetail, 0);
        boxes->Expect(Box("Confirm to REMOVE the selected line items?", forms::VbQuestion, forms::VbYes));
        Click(w.cmdRemove);
        Click(w.cmdSave);
    });
    forms::ShowModal(*first, nullptr);
    ASSERT_TRUE(face.ReturnFlag());

    OpenFromTheDesk(face.ItemDeclarationDetails(), 0, [&](frmItemDeclarationIn &w) {
        EXPECT_EQ(ListRows(w.lvwItemDetail), QStringList({"1|B|B item|1||0|2"}));
        Click(w.cmdCancel);
    });
    EXPECT_FALSE(returnFlag);
}

} // namespace
} // namespace desk::testing
