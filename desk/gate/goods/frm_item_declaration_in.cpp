/*
 * Lets the user edit the item lines of one declaration and hands them back as a recordset, without
 * writing to the database itself. The caller's texts go in through InitParameter and any existing
 * lines through handedIn_, which PopulateItemDeclarationInDetails copies into the list. From then
 * on the list is the working copy that adding, editing and removing act on. Save builds built_
 * from it and sets returnFlag_; Cancel leaves the flag false.
 */
#include "desk/gate/goods/frm_item_declaration_in.h"

#include "desk/gate/gate_text.h"
#include "desk/gate/goods/frm_item_to_declare.h"
#include "desk/gate/handler_guards.h"
#include "desk/gate/line_list.h"

#include "desk/base/session.h"
#include "desk/common/field_rows.h"
#include "desk/common/list_columns.h"
#include "desk/common/prompts.h"

#include "platform/core/text.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"

namespace desk::gate {

frmItemDeclarationIn::frmItemDeclarationIn() : forms::Window(QStringLiteral("frmItemDeclarationIn"))
{
    SetCaption(QStringLiteral("Item Declaration ( Non Company Property )"));
    LayOut();
    // An empty open recordset, so that built_ is not null before the first save.
    built_ = std::make_unique<db::Recordset>();
    built_->Open();
    lvwItemDetail.ItemClick = [this](int row) { Trapped([&] { RowReaction(row); }); };
    lvwItemDetail.DblClick = [this] { Trapped([this] { lvwItemDetail_DblClick(); }); };
    cmdAdd.Click = [this] { Trapped([this] { cmdAdd_Click(); }); };
    cmdRemove.Click = [this] { Trapped([this] { cmdRemove_Click(); }); };
    cmdSave.Click = [this] { Trapped([this] { cmdSave_Click(); }); };
    cmdCancel.Click = [this] {
        returnFlag_ = false;
        Unload();
    };
}

void frmItemDeclarationIn::LayOut()
{
    SetClientSize(15600, 7260);
    StackRows({{lblIdentification, txtIdentification, 3000}, {lblName, txtName, 6000}, {lblCompany, txtCompany, 6000}},
              240, 1500, 1800, 240, 420);
    StackRows({{lblKeyedBy, txtKeyedBy, 2460}, {lblDateIn, txtDateIn, 2460}, {lblTimeIn, txtTimeIn, 2460}}, 11640, 1200,
              12900, 240, 420);
    // These boxes only show what the caller and the session supply; the user cannot edit them.
    for (forms::TextBox *shown : {&txtIdentification, &txtName, &txtCompany, &txtKeyedBy, &txtDateIn, &txtTimeIn})
        shown->SetEnabled(false);

    Frame1.Move(120, 1560, 15360, 5040);
    lvwItemDetail.Move(120, 300, 15120, 4080);
    // The order must agree with the item_column positions and with the texts added in
    // PopulateItemDeclarationInDetails. The last two columns have no width: they carry the values
    // that Removable and the save read back.
    AddColumns(lvwItemDetail, {{"Line No.", 1411},
                               {"Model/Serial No./Type", 3351},
                               {"Item Description", 4586},
                               {"Qty.", 970},
                               {"Remarks", 4586},
                               {"RefNo", 0},
                               {"ActualLineNo", 0}});
    LineUp({&cmdAdd, &cmdRemove}, 120, 4500, 1560, 1455);
    LineUp({&cmdSave, &cmdCancel}, 12480, 6720, 1560, 1455);
    SetCancelButton(&cmdCancel);
}

// Only keeps the trimmed texts; Form_Load puts them in the boxes, so this has to be called before
// the window loads.
void frmItemDeclarationIn::InitParameter(const QString &idNumber, const QString &name, const QString &company,
                                         const QString &dateIn, const QString &timeIn)
{
    idNumber_ = core::Trim(idNumber);
    name_ = core::Trim(name);
    company_ = core::Trim(company);
    dateIn_ = core::Trim(dateIn);
    timeIn_ = core::Trim(timeIn);
}

void frmItemDeclarationIn::Form_Load()
{
    txtKeyedBy.SetText(core::Trim(CurrentSession().CurrentUserId));
    returnFlag_ = false;
    txtIdentification.SetText(idNumber_);
    txtName.SetText(name_);
    txtCompany.SetText(company_);
    txtDateIn.SetText(dateIn_);
    txtTimeIn.SetText(timeIn_);
}

// Loads the window before filling the list. A missing or empty handedIn_ gives an empty list with
// Remove turned off.
void frmItemDeclarationIn::PopulateItemDeclarationInDetails()
{
    Load();
    Trapped([this] {
        lvwItemDetail.Clear();
        if (handedIn_ && handedIn_->RecordCount() > 0) {
            // The shown number counts from 1 in reading order, while the stored LineNo goes to the
            // hidden last column: lines stored as 3 and 7 show as 1 and 2.
            int number = 0;
            for (handedIn_->MoveFirst(); !handedIn_->Eof(); handedIn_->MoveNext()) {
                const db::Recordset &line = *handedIn_;
                lvwItemDetail.AddItem({QString::number(++number),
                                       core::Trim(line.Field(QStringLiteral("Model")).ToString()),
                                       core::Trim(line.Field(QStringLiteral("Description")).ToString()),
                                       line.Field(QStringLiteral("Qty")).ToString(),
                                       core::Trim(line.Field(QStringLiteral("Remarks")).ToString()),
                                       QString::number(line.Field(QStringLiteral("IDId")).ToLong()),
                                       QString::number(line.Field(QStringLiteral("LineNo")).ToLong())});
            }
        }
        if (lvwItemDetail.ListCount() > 0) {
            // If row 0 is already selected there is no change of selection to rely on, so the
            // Remove button is set directly.
            if (lvwItemDetail.SelectedIndex() != 0)
                lvwItemDetail.SetSelectedIndex(0);
            else
                RowReaction(0);
        } else {
            cmdRemove.SetEnabled(false);
        }
    });
}

// A line may go if its RefNo is 0 or the current key. With currentKeyId_ 12, lines with 0 or 12
// can be removed and one with 9 cannot.
bool frmItemDeclarationIn::Removable(int row) const
{
    const qint64 ref = core::Value(lvwItemDetail.SubItem(row, item_column::RefNo)).ToLong();
    return ref == 0 || ref == currentKeyId_;
}

void frmItemDeclarationIn::RowReaction(int row)
{
    if (row >= 0)
        cmdRemove.SetEnabled(Removable(row));
}

void frmItemDeclarationIn::cmdAdd_Click()
{
    frmItemToDeclare line(lvwItemDetail, cmdRemove);
    forms::ShowModal(line, this);
    // Selects the last row however the dialog was closed; an empty list is left alone.
    if (lvwItemDetail.ListCount() > 0)
        lvwItemDetail.SetSelectedIndex(lvwItemDetail.ListCount() - 1);
}

void frmItemDeclarationIn::lvwItemDetail_DblClick()
{
    const int row = lvwItemDetail.SelectedIndex();
    if (row < 0)
        return;
    frmItemToDeclare line(lvwItemDetail, cmdRemove);
    // The row's present texts must reach the dialog before it is shown. The hidden RefNo and line
    // number are not passed on.
    line.InitParameter(lvwItemDetail.SubItem(row, item_column::Model),
                       lvwItemDetail.SubItem(row, item_column::Description),
                       lvwItemDetail.SubItem(row, item_column::Qty), lvwItemDetail.SubItem(row, item_column::Remarks));
    forms::ShowModal(line, this);
}

void frmItemDeclarationIn::cmdRemove_Click()
{
    const int row = lvwItemDetail.SelectedIndex();
    // Checks the rule again instead of relying on the button's state, which follows the last row
    // reaction.
    if (row < 0 || !Removable(row))
        return;
    if (!ConfirmRemoveSelectedLine(lvwItemDetail))
        return;
    // With no row left, no selection remains to turn the button off.
    if (lvwItemDetail.ListCount() == 0)
        cmdRemove.SetEnabled(false);
}

void frmItemDeclarationIn::cmdSave_Click()
{
    if (lvwItemDetail.ListCount() == 0) {
        Warn(QStringLiteral("Item Declaration detail cannot be blank!"));
        return;
    }
    // Comes before the flag and Unload: if a quantity cannot be read, the exception leaves this
    // handler with returnFlag_ unset and the window still open.
    BuildItemDeclarationDetails();
    returnFlag_ = true;
    Unload();
}

void frmItemDeclarationIn::BuildItemDeclarationDetails()
{
    // Built aside, so that a line that cannot be read leaves the last record.
    auto built = std::make_unique<db::Recordset>();
    db::Recordset &record = *built;
    record.AppendField(QStringLiteral("LineNo"), db::FieldType::Long);
    record.AppendField(QStringLiteral("Model"), db::FieldType::Text);
    record.AppendField(QStringLiteral("Description"), db::FieldType::Text);
    record.AppendField(QStringLiteral("Qty"), db::FieldType::Long);
    record.AppendField(QStringLiteral("Remarks"), db::FieldType::Text);
    record.AppendField(QStringLiteral("IDId"), db::FieldType::Double);
    // The fields are all appended before the recordset is opened, and rows are added only after
    // that.
    record.Open();
    for (int row = 0; row < lvwItemDetail.ListCount(); ++row) {
        record.AddNew();
        // Takes the hidden stored number, not the "Line No." on show, so renumbering the list does
        // not alter it.
        record.SetField(QStringLiteral("LineNo"), lvwItemDetail.SubItem(row, item_column::ActualLineNo));
        record.SetField(QStringLiteral("Model"), lvwItemDetail.SubItem(row, item_column::Model));
        record.SetField(QStringLiteral("Description"), lvwItemDetail.SubItem(row, item_column::Description));
        // Raises Type mismatch for anything but one to three digits, such as "4 2", which ends the
        // build before built_ is replaced.
        record.SetField(QStringLiteral("Qty"), QuantityOfShown(lvwItemDetail.SubItem(row, item_column::Qty)));
        record.SetField(QStringLiteral("Remarks"), lvwItemDetail.SubItem(row, item_column::Remarks));
        record.SetField(QStringLiteral("IDId"), lvwItemDetail.SubItem(row, item_column::RefNo));
        record.Update();
    }
    // Adding rows leaves the position at the last one; the reader is to start at the first. The
    // list has at least one row here, as cmdSave_Click turns an empty one away.
    record.MoveFirst();
    built_ = std::move(built);
}

} // namespace desk::gate
