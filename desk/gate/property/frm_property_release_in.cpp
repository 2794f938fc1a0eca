/*
 * Records the return of released property. A release is chosen by bearer, employee, release date
 * or the search dialog, and these ways meet in ShowOpenRelease, which fills the bearer and
 * employee boxes and lists the returnable lines. Ticking a line goes to ticks_, which keeps the
 * return day and time in the list; Save hands those stamps to the records. The busy_ flag keeps
 * the selections made while a release is being shown from starting another one.
 */
#include "desk/gate/property/frm_property_release_in.h"

#include "desk/gate/gate_text.h"
#include "desk/gate/handler_guards.h"
#include "desk/gate/line_list.h"
#include "desk/gate/property/frm_pr_search.h"
#include "desk/records/release_records.h"

#include "desk/base/session.h"
#include "desk/common/field_rows.h"
#include "desk/common/list_columns.h"

#include "platform/core/text.h"
#include "platform/forms/show.h"

namespace desk::gate {

namespace {

namespace column {
// The positions must agree with the columns added in LayOut and with the cells in
// PopulatePropertyReleaseDetails; a column moved in one place has to move in all three.
enum : int { Tick, KeyId, LineNo, Model, Description, Qty, ExpectedReturn, DateReturned, TimeReturned, Remarks };
}

} // namespace

frmPropertyReleaseIn::frmPropertyReleaseIn()
    : forms::Window(QStringLiteral("frmPropertyReleaseIn")),
      ticks_(lvwPropertyDetail, column::DateReturned, column::TimeReturned)
{
    SetCaption(QStringLiteral("Property Release (Return Tracking)"));
    LayOut();
    // Choose traps its own errors, so the three combos call it without a guard, unlike the
    // handlers below.
    cboDateRelease.Click = [this] { Choose(cboDateRelease); };
    cboEmpNo.Click = [this] { Choose(cboEmpNo); };
    cboIdenNo.Click = [this] { Choose(cboIdenNo); };
    lvwPropertyDetail.ItemCheck = [this](int row) { Trapped([&] { ticks_.OnItemCheck(row); }); };
    cmdSearch.Click = [this] { Trapped([this] { cmdSearch_Click(); }); };
    cmdSave.Click = [this] { Trapped([this] { cmdSave_Click(); }); };
    cmdCancel.Click = [this] { Unload(); };
}

void frmPropertyReleaseIn::LayOut()
{
    SetClientSize(14400, 8280);
    fraMain.Move(120, 60, 14160, 2760);
    fraSearch.Move(120, 120, 2160, 1800);
    cmdSearch.Move(240, 600, 1680, 600);
    frmBearer.Move(2400, 120, 5760, 1800);
    fraRequester.Move(8280, 120, 5760, 1800);
    StackRows({{lblIdenNo, cboIdenNo, 2400}, {lblName, txtName, 3720}, {lblCompany, txtCompany, 3720}}, 240, 1500, 1800,
              360, 420);
    StackRows({{lblEmpNo, cboEmpNo, 2400}, {lblEmpName, txtEmpName, 3960}, {lblDept, txtDept, 3960}}, 240, 1260, 1560,
              360, 420);
    lblDateRelease.Move(2520, 2250, 1200, 255);
    cboDateRelease.Move(3780, 2220, 2000, 315);
    // These boxes are for display; their texts come from the release shown.
    for (forms::TextBox *shown : {&txtName, &txtCompany, &txtEmpName, &txtDept})
        shown->SetEnabled(false);

    fraPRDetails.Move(120, 2880, 14160, 4800);
    lvwPropertyDetail.Move(120, 300, 13920, 4320);
    lvwPropertyDetail.SetCheckBoxes(true);
    // KeyId and Line No. have width 0: the user does not see them, but Save reads them to know
    // which line a stamp belongs to.
    AddColumns(lvwPropertyDetail, {{QString{}, 450},
                                   {"KeyId", 0},
                                   {"Line No.", 0},
                                   {"Model/Serial No./Type", 2400},
                                   {"Item Description", 3000},
                                   {"Qty.", 600, forms::Alignment::Right},
                                   {"Expected Return Date", 1900},
                                   {"Date Returned", 1500},
                                   {"Time Returned", 1400},
                                   {"Remarks", 2600}});
    LineUp({&cmdSave, &cmdCancel}, 11280, 7800, 1560, 1455);
    SetCancelButton(&cmdCancel);
}

void frmPropertyReleaseIn::Form_Load()
{
    Trapped([this] { LoadLists(); });
}

// Each list is cleared before it is filled, because this also runs after a save, when the lists
// still hold the earlier entries.
void frmPropertyReleaseIn::LoadLists()
{
    cboIdenNo.Clear();
    for (const QString &id : records::OpenReleaseBearerIds(DbConnection()))
        cboIdenNo.AddItem(id);
    cboEmpNo.Clear();
    for (const QString &number : records::OpenReleaseEmployeeNumbers(DbConnection()))
        cboEmpNo.AddItem(number);
    cboDateRelease.Clear();
    for (const QDate &day : records::OpenReleaseDates(DbConnection()))
        cboDateRelease.AddItem(ShownDay(day));
}

void frmPropertyReleaseIn::Choose(forms::ComboBox &box)
{
    const QString text = box.Text();
    // An empty box names no release, so the one on show stays.
    if (text.isEmpty())
        return;
    Trapped([&] {
        using Key = records::OpenReleaseChoice::Key;
        // The combo decides the search key. A date is turned back from its shown text, such as "05
        // Jan 2026", into a day; the other two pass their text as it is.
        if (&box == &cboDateRelease)
            ShowOpenRelease({Key::DateOut, {}, DayOfShown(text), 0});
        else
            ShowOpenRelease({&box == &cboEmpNo ? Key::EmpNo : Key::BearerIdNo, text, {}, 0});
    });
}

void frmPropertyReleaseIn::ShowOpenRelease(const records::OpenReleaseChoice &choice)
{
    // This test must come before the scope below: a nested call that set up its own BusyScope
    // would clear the flag on leaving, while the outer call is still filling the window.
    if (busy_)
        return;
    // Setting the three lists below picks their entries, which must not start
    // another showing.
    BusyScope busy(busy_);
    const std::optional<records::OpenRelease> release = records::FindOpenRelease(DbConnection(), choice);
    // With no open release found, the window is left as it was.
    if (!release)
        return;
    const records::ReleaseMaster &m = release->master;
    txtName.SetText(m.bearerName);
    txtCompany.SetText(m.bearerCompany);
    // The value is added when the list lacks it, so the combo can show the release's own day and
    // numbers in any case.
    ShowInList(cboDateRelease, ShownDay(m.dateOut));
    txtEmpName.SetText(m.empName);
    txtDept.SetText(m.empDept);
    ShowInList(cboEmpNo, m.empNo);
    ShowInList(cboIdenNo, m.bearerIdNo);
    PopulatePropertyReleaseDetails(release->id);
}

void frmPropertyReleaseIn::PopulatePropertyReleaseDetails(qint64 releaseId)
{
    // The lines are read before the list is cleared, so an error in reading leaves the old rows in
    // place.
    const std::vector<records::ReturnableLine> lines = records::ReturnableLines(DbConnection(), releaseId);
    lvwPropertyDetail.Clear();
    for (const records::ReturnableLine &line : lines) {
        const int row = lvwPropertyDetail.AddItem({QString(), QString::number(line.releaseId),
                                                   QString::number(line.lineNo), line.model, line.description,
                                                   QString::number(line.qty), ShownDay(line.expectedReturn),
                                                   ShownDay(line.returnDay), ShownTime(line.returnTime), line.remarks});
        // A line with a stored return day comes up ticked, with that day and time in its cells.
        if (line.returnDay.isValid())
            ticks_.ShowTicked(row);
    }
}

void frmPropertyReleaseIn::cmdSearch_Click()
{
    frmPRSearch search;
    forms::ShowModal(search, this);
    // The id means something only after a choice, so it is asked for second. The dialog object is
    // still alive here although its window has closed.
    if (search.ItemSelected())
        ShowOpenRelease({records::OpenReleaseChoice::Key::ReleaseId, {}, {}, search.PropertyReleaseID()});
}

void frmPropertyReleaseIn::cmdSave_Click()
{
    // Recording comes first: if it throws, the reset is not reached and the ticks stay for another
    // try.
    records::RecordReturns(DbConnection(), ticks_.Stamps(column::KeyId, column::LineNo));
    // A release with unticked lines stays on show, so the rest can be returned later.
    if (ticks_.AllTicked())
        ResetReturnWindow();
}

void frmPropertyReleaseIn::ResetReturnWindow()
{
    for (forms::TextBox *box : {&txtCompany, &txtEmpName, &txtName, &txtDept})
        box->SetText(QString());
    lvwPropertyDetail.Clear();
    // Reads the three lists anew, so that a release that is no longer open is not offered again.
    LoadLists();
}

} // namespace desk::gate
