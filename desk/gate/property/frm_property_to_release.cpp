/*
 * Takes one line to release from the user and writes it into the list borrowed from the release
 * window, whose save picks it up. With a model handed over by InitParameter it updates a row,
 * otherwise it adds one. Form_Load records that choice in the button's caption, which
 * cmdAction_Click reads back, so the two texts must agree.
 */
#include "desk/gate/property/frm_property_to_release.h"

#include "desk/gate/gate_text.h"
#include "desk/gate/handler_guards.h"

#include "desk/common/field_rows.h"

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/forms/list_view.h"

namespace desk::gate {

frmPropertyToRelease::frmPropertyToRelease(forms::ListView &lines, forms::CommandButton &remove)
    : forms::Window(QStringLiteral("frmPropertyToRelease")), lines_(lines), remove_(remove)
{
    SetCaption(QStringLiteral("Property to Release"));
    SetClientSize(6720, 3900);
    Frame1.Move(120, 60, 6480, 3240);
    fields.Place(240, 2280, 240, 420, 3960);
    lblReturnable.Move(240, 1950, 1980, 255);
    chkReturnable.Move(2280, 1920, 255, 255);
    lblReturnDate.Move(240, 2400, 1980, 255);
    // The picker and the disabled text box share one place; chkReturnable_Click shows one and
    // hides the other.
    DTPReturn.Move(2280, 2370, 1800, 315);
    txtExpRtnDt.Move(2280, 2370, 1800, 315);
    txtExpRtnDt.SetEnabled(false);
    LineUp({&cmdAction, &cmdCancel}, 3540, 3420, 1560, 1455);
    SetDefaultButton(&cmdAction);
    SetCancelButton(&cmdCancel);
    chkReturnable.Click = [this] { chkReturnable_Click(); };
    cmdAction.Click = [this] { Trapped([this] { cmdAction_Click(); }); };
    cmdCancel.Click = [this] { Unload(); };
}

void frmPropertyToRelease::InitParameter(const QString &model, const QString &description, int quantity,
                                         const QString &remarks, const QString &expectedReturn)
{
    handed_ = {core::Trim(model), core::Trim(description), quantity, core::Trim(remarks)};
    expectedReturn_ = expectedReturn;
}

void frmPropertyToRelease::Form_Load()
{
    Trapped([this] {
        // Today stands in the picker until a stored day replaces it, so a line newly ticked as
        // returnable starts from today.
        DTPReturn.SetValue(core::Today());
        const bool update = !handed_.model.isEmpty();
        cmdAction.SetCaption(update ? QStringLiteral("Update") : QStringLiteral("Add"));
        if (update) {
            fields.Show(handed_);
            if (!expectedReturn_.isEmpty()) {
                DTPReturn.SetValue(DayOfShown(expectedReturn_));
                chkReturnable.SetValue(1);
            }
        }
        // Called directly so that the date controls fit the tick even when nothing was set above.
        chkReturnable_Click();
    });
}

void frmPropertyToRelease::chkReturnable_Click()
{
    const bool returnable = chkReturnable.Value() == 1;
    lblReturnDate.SetVisible(returnable);
    DTPReturn.SetVisible(returnable);
    txtExpRtnDt.SetVisible(!returnable);
}

void frmPropertyToRelease::cmdAction_Click()
{
    if (!fields.ValidateLine())
        return;
    // Below 0 there is no row to complete, so the dialog stays open.
    const int row = fields.WriteLine(lines_, cmdAction.Caption() == QLatin1String("Add"));
    if (row < 0)
        return;
    const bool returnable = chkReturnable.Value() == 1;
    // Both columns are written together: unticking a returnable line must also clear its old day.
    lines_.SetSubItem(row, release_column::Returnable, returnable ? QStringLiteral("Yes") : QStringLiteral("No"));
    lines_.SetSubItem(row, release_column::ExpectedReturn, returnable ? ShownDay(DTPReturn.Value()) : QString());
    remove_.SetEnabled(true);
    Unload();
}

} // namespace desk::gate
