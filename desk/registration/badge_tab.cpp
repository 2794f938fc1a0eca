#include "badge_tab.h"

#include "code_tab_states.h"
#include "frm_registration.h"
#include "tab_layout.h"

#include "core/runtime_error.h"
#include "forms/msgbox.h"

namespace desk::registration {

BadgeTab::BadgeTab(FrmRegistration &window, forms::TabPage &page) : window_(window), page_(page)
{
    fraBadge.Move(120, 480, 7000, 1620);
    StackRows(
        {{lblBadgeNo, combobadge_no, 2000}, {lblBadgeDesc, txtbadge_desc, 4000}, {lblBadgeDate, txtBadge_date, 1800}},
        120, 1560, 1740, 300, 420);
    LineUp({&CmdNewBadge, &CmdEditBadge, &CmdDelBadge, &CmdSaveBadge, &CmdCancelBadge, &CmdExitBadge}, 120, 2340, 1200);
    fraBadgeNavigation.Move(120, 2880, NavigationWidth, NavigationHeight);
    PlaceNavigation(BadgeOptionOn, BadgeOptionOff, {&CmdTopBadge, &CmdPrevBadge, &CmdNextBadge, &CmdEndBadge});
    BadgeOptionOff.Click = [this] { BadgeNavigationDisable(); };
}

void BadgeTab::Initial()
{
    combobadge_no.SetText(QString());
    txtbadge_desc.SetText(QString());
    txtBadge_date.SetText(QString());
}

void BadgeTab::CmdButton()
{
    try {
        window_.tabReg.cmdDeviceReader.SetEnabled(false);
        ApplyCodeTabMode(window_.BadgeDeptMode,
                         {combobadge_no, txtbadge_desc, txtBadge_date, CmdSaveBadge, CmdCancelBadge, CmdNewBadge,
                          CmdEditBadge, CmdDelBadge, CmdExitBadge},
                         false, [this] { Initial(); });
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

void BadgeTab::BadgeNavigationDisable()
{
    for (forms::CommandButton *b : {&CmdTopBadge, &CmdPrevBadge, &CmdNextBadge, &CmdEndBadge})
        b->SetEnabled(false);
}

} // namespace desk::registration
