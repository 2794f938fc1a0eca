// The visitor's declared items, the property release and the safety
// training, from the Visitor Registration tab.

#include "desk/registration/visits/registration_tab.h"

#include "desk/records/declared_item_records.h"
#include "desk/records/safety_training_records.h"
#include "desk/records/training_need_records.h"
#include "desk/records/visitor_category_records.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/tab_support.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/window_catalog.h"
#include "desk/common/window_interfaces.h"

#include "platform/core/clock.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"
#include "platform/forms/window.h"

namespace desk::registration {

// Opens the windows for declared items, property release and safety training with the visitor's
// details from the boxes, and decides whether a visitor needs training. Declared items are held as
// a desk copy tied to the number in ItemDeclarationIdNo, and ItemDeclarationChanged tells the
// saves whether to store it. CheckSafetyTraining serves two kinds of caller: a save, which lets it
// ask whether to go on, and the box handlers, which only want to know whether to enable the
// training button.
void RegistrationTab::cmdItemDeclaration_Click()
{
    Trapped([&] {
        db::Connection &connection = DbConnection();
        const QString idText = ComboReg_Id.Text();
        // The copy is loaded anew only for another visitor or when there is none yet. Opening the
        // window twice for one number therefore keeps changes not yet saved, while a different
        // number drops them.
        if (core::Trim(ItemDeclarationIdNo) != core::Trim(idText) || !ItemDeclarationLines) {
            // Cleared along with the old lines, or the next save would store freshly loaded lines
            // as if they had been edited.
            ItemDeclarationChanged = false;
            ItemDeclarationLines = std::make_unique<db::Recordset>();
            records::LoadLinesStillInside(connection, idText, *ItemDeclarationLines);
        }
        // Has a trap of its own: a failed search is told, counts as 0 like a search that finds
        // nothing, and the window still opens.
        const qint32 open = Trapped(std::optional<qint32>(), [&] {
                                return records::FindOpenItemDeclaration(connection, idText);
                            }).value_or(0);
        std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("frmItemDeclarationIn"));
        if (!window)
            return;
        ItemDeclarationInFace &items = Face<ItemDeclarationInFace>(*window);
        items.SetItemDeclarationDetails(*ItemDeclarationLines);
        items.SetCurrentKeyId(open);
        items.InitParameter(idText, TxtReg_Name.Text(), TxtReg_Company.Text(), TxtReg_DateIn.Text(),
                            TxtReg_TimeIn.Text());
        items.PopulateItemDeclarationInDetails();
        forms::ShowModal(*window);
        // Without the flag the desk's lines and ItemDeclarationChanged stay as they were before
        // the window opened.
        if (items.ReturnFlag()) {
            // The window owns what it hands back: the desk keeps a copy.
            auto lines = std::make_unique<db::Recordset>();
            records::CopyLines(items.ItemDeclarationDetails(), *lines);
            // Swapped in only after the copy is complete, so an error while copying leaves the
            // former lines in place.
            ItemDeclarationLines = std::move(lines);
            ItemDeclarationChanged = true;
        }
        // Set whether or not the lines were taken over, because the next opening and ChangedLines
        // compare against it.
        ItemDeclarationIdNo = items.IdentificationNumber();
    });
}

void RegistrationTab::cmdPropertyRelease_Click()
{
    Trapped([&] {
        const QString idText = ComboReg_Id.Text();
        // A blank number opens nothing and shows no message.
        if (core::Trim(idText).isEmpty())
            return;
        std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("frmPropertyReleaseOut"));
        if (!window)
            return;
        Face<PropertyReleaseOutFace>(*window).InitIDParameter(idText, TxtReg_Name.Text(), TxtReg_Company.Text());
        forms::ShowModal(*window, &window_);
    });
}

// Returns true when training is needed, whatever the user answers. answer is written only when ask
// is true and training is needed; in all other cases it keeps the value the caller passed in.
bool RegistrationTab::CheckSafetyTraining(bool ask, short &answer)
{
    const QString category = core::Trim(ComboReg_Cat.Text());
    if (category.isEmpty() || (Mode() != RecordMode::New && Mode() != RecordMode::Edit))
        return false;
    db::Connection &connection = DbConnection();
    // Asked from a save, a failed read ends the save; anywhere else the box
    // says so and the check counts as passed.
    auto read = [ask](auto fallback, auto query) { return ask ? query() : Trapped(fallback, query); };
    if (!read(false, [&] { return records::GetCategoryTrainingFlag(connection, category); }))
        return false;
    const std::optional<QDate> expiry = read(std::optional<QDate>(), [&] {
        return records::GetSafetyTrainingExpiry(connection, core::Trim(ComboReg_Id.Text()));
    });
    // The first argument is true because a category without the training flag has already returned
    // above.
    const records::TrainingNeed need = records::TrainingNeededFor(true, expiry, core::Today());
    if (need == records::TrainingNeed::None)
        return false;
    if (ask) {
        const QString reason = need == records::TrainingNeed::Expired
                                   ? QStringLiteral("Safety Training effective period is expired.")
                                   : QStringLiteral("Safety Training is requested for the ") + category +
                                         QStringLiteral(". ");
        // The saves stop on VbNo and go on with any other value.
        answer = short(Ask(reason + QStringLiteral("\r\rContinue Saving Registration process? ")) ? forms::VbYes
                                                                                                  : forms::VbNo);
    }
    return true;
}

void RegistrationTab::cmdSTraining_Click()
{
    // The boxes are checked one by one, so a click reports the first blank one only: with name and
    // contact both blank, the name is refused first.
    Trapped([&] {
        if (core::Trim(TxtReg_Name.Text()).isEmpty())
            return Refuse(QStringLiteral("Name Cannot Be Blank!"), TxtReg_Name);
        if (core::Trim(TxtReg_Company.Text()).isEmpty())
            return Refuse(QStringLiteral("Company Cannot Be Blank!"), TxtReg_Company);
        if (core::Trim(TxtReg_Contact.Text()).isEmpty())
            return Refuse(QStringLiteral("Contact # Cannot Be Blank!"), TxtReg_Contact);
        std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("frmSafetyTraining"));
        if (!window)
            return;
        Face<SafetyTrainingFace>(*window).InitParameter(ComboReg_Id.Text(), TxtReg_Name.Text(), TxtReg_Company.Text(),
                                                        TxtReg_Contact.Text());
        forms::ShowModal(*window);
    });
}

} // namespace desk::registration
