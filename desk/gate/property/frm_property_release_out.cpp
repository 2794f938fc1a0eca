/*
 * Fills, checks and saves the window in which property is released. InitIDParameter or
 * SetEmployeeNumber notes the way in before the load; Form_Load then fixes that side and, if that
 * person already has a release of the day, shows it and keeps its id in currentRelease_. While the
 * window is open the list holds the lines: the line dialog writes into it, cmdRemove_Click takes
 * rows out and cmdSave_Click turns its texts back into values. Whether currentRelease_ is 0
 * decides how an empty list is treated in the checks and in the save.
 */
#include "desk/gate/property/frm_property_release_out.h"

#include "desk/gate/gate_text.h"
#include "desk/gate/handler_guards.h"
#include "desk/gate/line_list.h"
#include "desk/gate/property/frm_property_to_release.h"
#include "desk/records/release_records.h"

#include "desk/base/session.h"
#include "desk/common/combo_procedures.h"
#include "desk/common/field_rows.h"
#include "desk/common/list_columns.h"
#include "desk/common/prompts.h"
#include "desk/common/rights.h"
#include "desk/records/employee_records.h"

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"

namespace desk::gate {

frmPropertyReleaseOut::frmPropertyReleaseOut() : forms::Window(QStringLiteral("frmPropertyReleaseOut"))
{
    SetCaption(QStringLiteral("Property Release"));
    LayOut();
    // Both events run the same check: a number picked from the list is looked up at once, any
    // other text when the focus leaves the box.
    cboEmpNo.Click = [this] { Trapped([this] { ChooseRequester(); }); };
    cboEmpNo.LostFocus = [this] { Trapped([this] { ChooseRequester(); }); };
    cmdAdd.Click = [this] { Trapped([this] { cmdAdd_Click(); }); };
    lvwPropertyDetail.DblClick = [this] { Trapped([this] { lvwPropertyDetail_DblClick(); }); };
    cmdRemove.Click = [this] { Trapped([this] { cmdRemove_Click(); }); };
    cmdSave.Click = [this] { Trapped([this] { cmdSave_Click(); }); };
    cmdCancel.Click = [this] { Unload(); };
}

void frmPropertyReleaseOut::LayOut()
{
    SetClientSize(14400, 8400);
    fraMain.Move(120, 60, 14160, 3300);
    frmBearer.Move(120, 120, 6840, 1800);
    fraRequester.Move(7080, 120, 6960, 1800);
    StackRows({{lblIdentification, txtIdentification, 4800}, {lblName, txtName, 4800}, {lblCompany, txtCompany, 4800}},
              240, 1500, 1800, 360, 420);
    StackRows({{lblEmpNo, cboEmpNo, 2400}, {lblEmpName, txtEmpName, 5160}, {lblDept, txtDept, 2400}}, 240, 1260, 1560,
              360, 420);
    fraSecurityUse.Move(120, 1980, 13920, 1200);
    lblKeyedBy.Move(240, 450, 1020, 255);
    txtKeyedBy.Move(1320, 420, 1800, 315);
    lblDate.Move(3480, 450, 660, 255);
    txtDate.Move(4200, 420, 1800, 315);
    lblTime.Move(6360, 450, 660, 255);
    txtTime.Move(7080, 420, 1560, 315);
    // These boxes show looked-up or session values, so the user cannot type in them. cmdSave_Click
    // still reads them back, so what they show is what gets saved.
    for (forms::TextBox *shown : {&txtEmpName, &txtDept, &txtKeyedBy, &txtDate, &txtTime})
        shown->SetEnabled(false);

    fraPRDetails.Move(120, 3420, 14160, 4320);
    lvwPropertyDetail.Move(120, 300, 13920, 3420);
    // The order must match release_column, because rows are filled and read by column position.
    // The last column has width 0: it carries the stored line number without showing it.
    AddColumns(lvwPropertyDetail, {{"#", 600},
                                   {"Model/Serial No./Type", 2600},
                                   {"Item Description", 3400},
                                   {"Qty.", 700, forms::Alignment::Right},
                                   {"Remarks", 3000},
                                   {"Returnable", 1100},
                                   {"Expected Return Date", 2000},
                                   {"Line No.", 0}});
    LineUp({&cmdAdd, &cmdRemove}, 120, 3840, 1560, 1455);
    LineUp({&cmdSave, &cmdCancel}, 11280, 7860, 1560, 1455);
    SetCancelButton(&cmdCancel);
}

void frmPropertyReleaseOut::InitIDParameter(const QString &idNumber, const QString &name, const QString &company)
{
    // key_ has two meanings: the bearer's identification number here, the employee number in
    // SetEmployeeNumber. wayIn_ tells them apart, so the two are set together, and the later call
    // decides.
    wayIn_ = WayIn::Bearer;
    key_ = core::Trim(idNumber);
    bearerName_ = core::Trim(name);
    bearerCompany_ = core::Trim(company);
}

void frmPropertyReleaseOut::SetEmployeeNumber(const QString &employeeNumber)
{
    wayIn_ = WayIn::Requester;
    key_ = core::Trim(employeeNumber);
}

void frmPropertyReleaseOut::Form_Load()
{
    cmdRemove.SetEnabled(false);
    Trapped([this] {
        // The requester is fixed: the disabled box gets this one number as its only item, and the
        // employee list is not read.
        if (wayIn_ == WayIn::Requester) {
            cboEmpNo.SetEnabled(false);
            cboEmpNo.AddItem(key_);
            cboEmpNo.SetText(key_);
            LookupEmployee(key_);
        } else {
            // WayIn::None comes here too: the bearer boxes stay open and blank, and no release is
            // looked for below.
            const bool bearerHandedOver = wayIn_ == WayIn::Bearer;
            for (forms::TextBox *box : {&txtIdentification, &txtName, &txtCompany})
                box->SetEnabled(!bearerHandedOver);
            if (bearerHandedOver) {
                txtIdentification.SetText(key_);
                txtName.SetText(bearerName_);
                txtCompany.SetText(bearerCompany_);
            }
            LoadEmployeeNumbers();
        }
        // The third argument says which kind of number key_ is. A release that is found replaces
        // the texts set above, on both sides, with the stored ones.
        if (wayIn_ != WayIn::None)
            if (const std::optional<qint64> release = records::FindReleaseOfTheDay(
                    DbConnection(), key_, wayIn_ == WayIn::Requester, core::Today())) {
                currentRelease_ = *release;
                PopulatePropertyReleaseItem(currentRelease_);
            }
    });
    // The stamp is taken at the load, not at the save: a window opened at 09:00 and saved at 09:20
    // hands over 09:00. A reopened release gets the present user and time as well.
    const QDateTime now = core::Now();
    txtKeyedBy.SetText(core::Trim(CurrentSession().CurrentUserId));
    txtDate.SetText(ShownDay(now.date()));
    txtTime.SetText(ShownTime(now.time()));
}

void frmPropertyReleaseOut::LoadEmployeeNumbers()
{
    cboEmpNo.Clear();
    for (const QString &number : records::EmployeeNumbersHighestFirst(DbConnection()))
        cboEmpNo.AddItem(number);
}

void frmPropertyReleaseOut::LookupEmployee(const QString &employeeNumber)
{
    // A number that is not found leaves both boxes as they were.
    if (const auto employee = records::FindEmployeeNameAndDepartment(DbConnection(), employeeNumber)) {
        txtEmpName.SetText(employee->name);
        txtDept.SetText(employee->department);
    }
}

void frmPropertyReleaseOut::PopulatePropertyReleaseItem(qint64 releaseId)
{
    // The release is read before anything is cleared, so an id that is not found leaves the window
    // unchanged.
    const std::optional<records::StoredRelease> release = records::LoadRelease(DbConnection(), releaseId);
    if (!release)
        return;
    lvwPropertyDetail.Clear();
    const records::ReleaseMaster &m = release->master;
    txtIdentification.SetText(m.bearerIdNo);
    txtCompany.SetText(m.bearerCompany);
    txtName.SetText(m.bearerName);
    cboEmpNo.SetText(m.empNo);
    txtDept.SetText(m.empDept);
    txtEmpName.SetText(m.empName);
    for (const records::StoredReleaseLine &line : release->lines) {
        // There is no separate flag: a line is returnable exactly when it has an expected return
        // day. cmdSave_Click keeps the same rule by writing a null date for the others.
        const bool returnable = line.expectedReturn.isValid();
        // The line number goes in twice: first as the number shown, last as the hidden
        // StoredLineNo that the save hands back.
        lvwPropertyDetail.AddItem({QString::number(line.lineNo), line.model, line.description,
                                   QString::number(line.qty), line.remarks,
                                   returnable ? QStringLiteral("Yes") : QStringLiteral("No"),
                                   ShownDay(line.expectedReturn), QString::number(line.lineNo)});
    }
    cmdRemove.SetEnabled(true);
}

void frmPropertyReleaseOut::ChooseRequester()
{
    const QString number = core::Trim(cboEmpNo.Text());
    // A blank number is cleared without a warning, so the user can pass through the box;
    // ValidateRelease refuses it at the save.
    if (number.isEmpty()) {
        txtEmpName.SetText(QString());
        txtDept.SetText(QString());
        return;
    }
    // Clearing the number as well means that the next loss of focus takes the blank path above and
    // does not warn again.
    if (!ComboContains(cboEmpNo, number)) {
        Warn(QStringLiteral("Employee Number %1 cannot found in Employee Master!").arg(number));
        txtEmpName.SetText(QString());
        txtDept.SetText(QString());
        cboEmpNo.SetText(QString());
        cboEmpNo.SetFocus();
        return;
    }
    LookupEmployee(number);
}

void frmPropertyReleaseOut::cmdAdd_Click()
{
    // InitParameter is not called, so the dialog opens to add. It writes its row into the list and
    // enables the button itself, so nothing is left to do after it closes.
    frmPropertyToRelease line(lvwPropertyDetail, cmdRemove);
    forms::ShowModal(line, this);
}

void frmPropertyReleaseOut::lvwPropertyDetail_DblClick()
{
    const int row = lvwPropertyDetail.SelectedIndex();
    if (row < 0)
        return;
    frmPropertyToRelease line(lvwPropertyDetail, cmdRemove);
    // The dialog gets the texts as listed, with only the quantity made a number. An empty expected
    // return day leaves its returnable box unticked.
    line.InitParameter(lvwPropertyDetail.SubItem(row, release_column::Model),
                       lvwPropertyDetail.SubItem(row, release_column::Description),
                       QuantityOfShown(lvwPropertyDetail.SubItem(row, release_column::Qty)),
                       lvwPropertyDetail.SubItem(row, release_column::Remarks),
                       lvwPropertyDetail.SubItem(row, release_column::ExpectedReturn));
    forms::ShowModal(line, this);
}

void frmPropertyReleaseOut::cmdRemove_Click()
{
    // The order of the two conditions matters: the rows are counted only after the confirmed
    // removal, so the button goes off with the last one.
    if (ConfirmRemoveSelectedLine(lvwPropertyDetail) && lvwPropertyDetail.ListCount() == 0)
        cmdRemove.SetEnabled(false);
}

// The result is false in every case, so a check can warn and fail in one return. The focus moves
// only to an enabled control: the side fixed by the way in is disabled, and the check for lines
// passes no control.
bool frmPropertyReleaseOut::Refuse(const QString &message, forms::Control *focus)
{
    Warn(message);
    if (focus && focus->Enabled())
        focus->SetFocus();
    return false;
}

bool frmPropertyReleaseOut::ValidateRelease()
{
    if (core::Trim(txtIdentification.Text()).isEmpty())
        return Refuse(QStringLiteral("Identification Number cannot be blank!"), &txtIdentification);
    if (core::Trim(txtName.Text()).isEmpty())
        return Refuse(QStringLiteral("Bearer Name cannot be blank!"), &txtName);
    if (core::Trim(txtCompany.Text()).isEmpty())
        return Refuse(QStringLiteral("Bearer Company cannot be blank!"), &txtCompany);
    if (core::Trim(cboEmpNo.Text()).isEmpty())
        return Refuse(QStringLiteral("Employee Number cannot be blank!"), &cboEmpNo);
    // A new release needs a line, a reopened one does not: with no rows, id 0 is refused here,
    // while id 42 passes and goes on to the rights check in cmdSave_Click.
    if (currentRelease_ == 0 && lvwPropertyDetail.ListCount() == 0)
        return Refuse(QStringLiteral("Property Release detail cannot be blank!"), nullptr);
    return true;
}

void frmPropertyReleaseOut::cmdSave_Click()
{
    if (!ValidateRelease())
        return;
    // Saving a reopened release without lines deletes it.
    if (currentRelease_ != 0 && lvwPropertyDetail.ListCount() == 0 &&
        !MayStartEntry(RecordMode::Del, core::Trim(CurrentSession().CurrentUserId)))
        return;
    // The values are matched by position, and most are plain texts, so a swapped pair would still
    // compile. Day and time are parsed from the boxes, so DayOfShown and TimeOfShown must read
    // what ShownDay and ShownTime write.
    const records::ReleaseMaster master{core::Trim(txtIdentification.Text()),
                                        core::Trim(txtName.Text()),
                                        core::Trim(txtCompany.Text()),
                                        core::Trim(cboEmpNo.Text()),
                                        core::Trim(txtEmpName.Text()),
                                        core::Trim(txtDept.Text()),
                                        txtKeyedBy.Text(),
                                        DayOfShown(txtDate.Text()),
                                        TimeOfShown(txtTime.Text())};
    std::vector<records::ReleaseLine> lines;
    for (int row = 0; row < lvwPropertyDetail.ListCount(); ++row) {
        auto text = [&](int column) { return lvwPropertyDetail.SubItem(row, column); };
        // Both the "Yes" and a day are required; otherwise the line gets a null date, which shows
        // as "No" when the release is reopened.
        const bool returnable = text(release_column::Returnable) == QLatin1String("Yes") &&
                                !text(release_column::ExpectedReturn).isEmpty();
        // A line added since the load has no stored number and is passed as 0; a reopened line
        // showing "3" in the hidden column is passed as 3.
        const QString stored = text(release_column::StoredLineNo);
        lines.push_back({text(release_column::Model), text(release_column::Description),
                         QuantityOfShown(text(release_column::Qty)), text(release_column::Remarks),
                         returnable ? DayOfShown(text(release_column::ExpectedReturn)) : QDate(),
                         stored.isEmpty() ? 0 : int(core::Value(stored).ToLong())});
    }
    // The release counts as new until its save commits.
    currentRelease_ = records::SaveRelease(DbConnection(), currentRelease_, master, lines);
    // If SaveRelease throws, neither the assignment nor this line runs: the window stays open with
    // its rows, and currentRelease_ keeps its old value.
    Unload();
}

} // namespace desk::gate
