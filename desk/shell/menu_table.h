/*
 * Holds constant tables that are tied together by button name alone. A group names the buttons of
 * its first list, the item table gives each button its place, level and action, and an in-place
 * button finds its row in the list actions, which swaps one list for another. ItemIndex() and
 * FindItem() lead from a name to its item. A new button needs its item row first and then its name
 * in each list that shows or hides it; the names are compared exactly, including the case of
 * letters.
 */
#pragma once

// The main menu as data: every button of the menu area, the lists they form,
// which level sees them and what each one opens. tarroMenu turns these rows
// into buttons and behaviour; nothing about the menu's shape lives elsewhere.

#include <array>
#include <span>
#include <string_view>

namespace desk::menu {

// Columns of the lists, in twips from the window's left edge.
inline constexpr int RegistrationColumn = 3600;
// The columns lie 1200 apart, exactly one ButtonWidth, so the groups touch without a gap. A list
// that opens inside a group is drawn further right, over the columns of later groups: the reports
// take the Utilities column and their own lists the Help column.
inline constexpr int TrackingColumn = 4800;
inline constexpr int SetupColumn = 6000;
inline constexpr int ViewPrintColumn = 7200;
inline constexpr int UtilitiesColumn = 8400;
inline constexpr int HelpColumn = 9600;

// The group row ends at 1875 + 470 = 2345, and the lists start at about 2330, so the first item
// slightly overlaps its group button.
inline constexpr int GroupRowTop = 1875;
inline constexpr int ButtonWidth = 1200;
// Items mostly follow each other at steps of 450, less than this height, so neighbours overlap by
// 20 twips and show no gap.
inline constexpr int ButtonHeight = 470;
inline constexpr int ReportButtonTop = 2340;

// How an item button acts when pressed.
enum class Action {
    Modal,    // load the window and show it modally
    Modeless, // show the one capture setup window without waiting
    InPlace,  // opens or closes a list inside its group
};

// What a modal item checks first.
enum class Precheck { None, ImagesFolder, EntryType };

// One row per button. The rows are aggregates filled by position, so a new field belongs at the
// end with a default, as height is, or the rows shift.
struct Item {
    const char *name;
    const char *caption;
    int left;
    int top;
    // True keeps the button from level 2 users. Buttons in an inner list carry the same flag as
    // the button that opens the list: those behind CmdReport are false, those behind CmdPurging,
    // CmdArch and CmdRestoreArch true.
    bool levelOneOnly;
    Action action;
    // CmdEmployee is modal and has nullptr here too, so test the pointer itself, not the action,
    // before reading it as a name.
    const char *window; // the window it opens; nullptr for in-place buttons
    Precheck precheck;
    // Last and with a default, so that rows can leave it out; only CmdBlacklistedR sets its own,
    // 465.
    int height = ButtonHeight;
};

// The fifty-six item buttons, list by list, in tab order: the groups' own
// lists first, then the lists that open inside them.
inline constexpr std::array<Item, 56> Items{{
    // Registration
    {"CmdVisitor", "Visitor", RegistrationColumn, 2330, false, Action::Modal, "FrmRegistration",
     Precheck::ImagesFolder},
    {"CmdEmployee", "Employee", RegistrationColumn, 2780, false, Action::Modal, nullptr, Precheck::EntryType},
    {"cmdVehicle", "Vehicle", RegistrationColumn, 3230, false, Action::Modal, "FrmVehicleReg", Precheck::ImagesFolder},
    {"cmdSTraining", "Safety Training", RegistrationColumn, 3680, false, Action::Modal, "frmSafetyTraining",
     Precheck::None},
    // Item/Property Tracking
    {"cmdItemOut", "Item Out", TrackingColumn, 2330, false, Action::Modal, "frmItemDeclarationOut", Precheck::None},
    {"cmdPRReturn", "Property Return", TrackingColumn, 2780, false, Action::Modal, "frmPropertyReleaseIn",
     Precheck::None},
    // Setup
    {"cmdVisitorProfile", " Visitor    Profile", SetupColumn, 2330, false, Action::Modal, "FrmVisitorProfile",
     Precheck::None},
    {"cmdPreVisitor", "Visitor Category", SetupColumn, 2780, false, Action::Modal, "FrmPreVisitorCategory",
     Precheck::None},
    {"CmdProfile", "Employee Profile", SetupColumn, 3230, false, Action::Modal, "FrmEmployeeProfile", Precheck::None},
    {"cmdVehicleType", "Vehicle Type", SetupColumn, 3680, false, Action::Modal, "frmVehicleType", Precheck::None},
    {"CmdMailServer", "Mail Server Setting", SetupColumn, 4130, true, Action::Modal, "FrmMailServer", Precheck::None},
    {"cmdBreakTimeSetting", "Emp. Time Tracking", SetupColumn, 4580, true, Action::Modal, "frmBreakTimeSetting",
     Precheck::None},
    {"CmdImagesPath", "Images Path", SetupColumn, 5030, true, Action::Modal, "FrmImagesSetting", Precheck::None},
    {"cmdDevice", "Smartcard Setting", SetupColumn, 5480, true, Action::Modal, "frmDeviceSetup", Precheck::None},
    // View/Print
    {"CmdReport", "Reports", ViewPrintColumn, ReportButtonTop, false, Action::InPlace, nullptr, Precheck::None},
    // Utilities
    {"CmdBackup", "Backup", UtilitiesColumn, 2325, false, Action::Modal, "Frmbackup", Precheck::None},
    {"CmdRestore", "Restore", UtilitiesColumn, 2780, false, Action::Modal, "FrmRestore", Precheck::None},
    {"CmdPurging", "Purging", UtilitiesColumn, 3230, true, Action::InPlace, nullptr, Precheck::None},
    {"CmdArch", "Archiving", UtilitiesColumn, 3675, true, Action::InPlace, nullptr, Precheck::None},
    {"CmdRestoreArch", "Restore Archiving", UtilitiesColumn, 4125, true, Action::InPlace, nullptr, Precheck::None},
    {"CmdPassword", "Password", UtilitiesColumn, 4580, true, Action::Modal, "FrmPassword", Precheck::None},
    // Help
    {"CmdAbout", "About", HelpColumn, 2330, false, Action::Modal, "frmAbout", Precheck::None},
    {"CmdCamera", "Camera Configuration", HelpColumn, 2780, false, Action::Modeless, "Stage", Precheck::None},
    // Reports list
    {"CmdRegR", "Visitor Registration", UtilitiesColumn, 2780, false, Action::InPlace, nullptr, Precheck::None},
    {"CmdAppR", "Appointment", UtilitiesColumn, 3225, false, Action::InPlace, nullptr, Precheck::None},
    {"CmdBlaR", "Black-Listed", UtilitiesColumn, 3675, false, Action::InPlace, nullptr, Precheck::None},
    {"CmdBadgeR", "Badge Number", UtilitiesColumn, 4130, false, Action::Modal, "Frmbadge", Precheck::None},
    {"CmdDeptR", "Dept. Code", UtilitiesColumn, 4580, false, Action::Modal, "Frmdept", Precheck::None},
    {"cmdBreakTimeReport", "Employee Registration", UtilitiesColumn, 5030, false, Action::Modal,
     "FrmBreakTimeRegReport", Precheck::None},
    {"cmdVehicleRegistration", "Vehicle Registration", UtilitiesColumn, 5480, false, Action::Modal,
     "frmReportVehicleRegistration", Precheck::None},
    {"cmdItemDeclaration", "Item Declaration", UtilitiesColumn, 5940, false, Action::Modal, "frmReportItemDeclaration",
     Precheck::None},
    {"cmdPropertyRelease", "Property Release", UtilitiesColumn, 6390, false, Action::Modal, "frmReportPropertyRelease",
     Precheck::None},
    {"CmdSummaryr", "Summary", UtilitiesColumn, 6840, false, Action::Modal, "FrmSummary", Precheck::None},
    {"CmdCloseReport", "Close", UtilitiesColumn, 7290, false, Action::InPlace, nullptr, Precheck::None},
    // Visitor Registration reports
    {"CmdCheckIn", "Check-In", HelpColumn, 3230, false, Action::Modal, "FrmRegIn", Precheck::None},
    {"CmdCheckOut", "Check-Out", HelpColumn, 3680, false, Action::Modal, "FrmReg", Precheck::None},
    {"CmdExceptional", "Exceptional", HelpColumn, 4130, false, Action::Modal, "FrmRegex", Precheck::None},
    {"CmdCloseReportSub", "Close", HelpColumn, 4580, false, Action::InPlace, nullptr, Precheck::None},
    // Appointment reports
    {"CmdAppointmentR", "Appointment", HelpColumn, 3230, false, Action::Modal, "FrmApp", Precheck::None},
    {"CmdAppointmentRH", "Appointment (Canceled)", HelpColumn, 3680, false, Action::Modal, "FrmAppN", Precheck::None},
    {"CmdCloseReportSubApp", "Close", HelpColumn, 4130, false, Action::InPlace, nullptr, Precheck::None},
    // Black-Listed reports
    {"CmdBlacklistedR", "Black-Listed", HelpColumn, 3230, false, Action::Modal, "FrmblackListedN", Precheck::None, 465},
    {"CmdBlacklistedRH", "Black-Listed (Released)", HelpColumn, 3680, false, Action::Modal, "FrmblackListed",
     Precheck::None},
    {"CmdCloseReportSubBla", "Close", HelpColumn, 4130, false, Action::InPlace, nullptr, Precheck::None},
    // Purging
    {"CmdCheckOutU", "Check-Out", HelpColumn, 3680, true, Action::Modal, "FrmPurgeReg", Precheck::None},
    {"CmdAppointmentU", "Appointment", HelpColumn, 4130, true, Action::Modal, "FrmPurgeApp", Precheck::None},
    {"CmdBlackListedU", "Black_listed", HelpColumn, 4580, true, Action::Modal, "FrmPurgeBlack", Precheck::None},
    {"CmdCloseUtilSub", "Close", HelpColumn, 5030, true, Action::InPlace, nullptr, Precheck::None},
    // Archiving
    {"cmdarchcheckout", "Check-Out", HelpColumn, 3680, true, Action::Modal, "FrmArcReg", Precheck::None},
    {"Cmdarchappointment", "Appointment", HelpColumn, 4130, true, Action::Modal, "FrmArcApp", Precheck::None},
    {"CmdarchBlacklisted", "Black_listed", HelpColumn, 4580, true, Action::Modal, "FrmArcBlack", Precheck::None},
    {"Cmdarchclose", "Close", HelpColumn, 5030, true, Action::InPlace, nullptr, Precheck::None},
    // Restore Archiving
    {"CmdRestCheckOut", "Check-Out", HelpColumn, 3680, true, Action::Modal, "FrmRetArcReg", Precheck::None},
    {"CmdRestAppointment", "Appointment", HelpColumn, 4130, true, Action::Modal, "FrmRetArcApp", Precheck::None},
    {"CmdRestblacklisted", "Black-Listed", HelpColumn, 4580, true, Action::Modal, "FrmRetArcBlack", Precheck::None},
    {"Cmdrestclose", "Close", HelpColumn, 5030, true, Action::InPlace, nullptr, Precheck::None},
}};

// The names of the groups are not in the item table, so FindItem("CmdSetup") gives nullptr.
struct Group {
    const char *name;
    const char *caption;
    int left;
    // Only a view of one of the arrays below. Those are constants with static storage, so the view
    // stays valid for the whole run.
    std::span<const char *const> items; // in order; the first takes the focus
};

inline constexpr const char *RegistrationItems[] = {"CmdVisitor", "CmdEmployee", "cmdVehicle", "cmdSTraining"};
inline constexpr const char *TrackingItems[] = {"cmdItemOut", "cmdPRReturn"};
// The first four are open to both levels and the last four to level 1 only, so a level 2 user sees
// an unbroken list that simply ends earlier.
inline constexpr const char *SetupItems[] = {"cmdVisitorProfile", "cmdPreVisitor", "CmdProfile",
                                             "cmdVehicleType",    "CmdMailServer", "cmdBreakTimeSetting",
                                             "CmdImagesPath",     "cmdDevice"};
// A single button; the reports themselves are reached through the list it opens in the next
// column.
inline constexpr const char *ViewPrintItems[] = {"CmdReport"};
// For level 2 only CmdBackup and CmdRestore remain of these.
inline constexpr const char *UtilitiesItems[] = {"CmdBackup", "CmdRestore",     "CmdPurging",
                                                 "CmdArch",   "CmdRestoreArch", "CmdPassword"};
inline constexpr const char *HelpItems[] = {"CmdAbout", "CmdCamera"};

// The six group buttons, left to right. A group shows its items that the
// user's level may see (Item::levelOneOnly).
inline constexpr std::array<Group, 6> Groups{{
    {"CmdRegistration", "Registration", RegistrationColumn, RegistrationItems},
    {"cmdTracking", "Item/Property Tracking", TrackingColumn, TrackingItems},
    {"CmdSetup", "Setup", SetupColumn, SetupItems},
    {"CmdViewPrint", "View/Print", ViewPrintColumn, ViewPrintItems},
    {"CmdUtilities", "Utilities", UtilitiesColumn, UtilitiesItems},
    {"CmdHelp", "Help", HelpColumn, HelpItems},
}};

// A list less one of its buttons, in the list's order: the buttons an
// in-place button hides when it opens its own list in their place.
template <std::size_t N>
constexpr std::array<const char *, N - 1> ListWithout(const char *const (&list)[N], std::string_view name)
{
    // One slot fewer than the list, so the name must occur in it exactly once. Given twice, it
    // would leave the last slot nullptr.
    std::array<const char *, N - 1> rest{};
    std::size_t n = 0;
    // The comparison is between texts, since name is a string_view, and not between pointers.
    // UtilityListButtons without "CmdPurging" gives CmdArch, CmdRestoreArch and CmdPassword, in
    // that order.
    for (const char *item : list)
        if (name != item)
            rest.at(n++) = item; // a name the list lacks throws here, and the constant does not build
    return rest;
}

// The lists that open inside a group.
inline constexpr const char *ReportsList[] = {"CmdRegR",
                                              "CmdAppR",
                                              "CmdBlaR",
                                              "CmdDeptR",
                                              "CmdBadgeR",
                                              "CmdSummaryr",
                                              "cmdBreakTimeReport",
                                              "cmdVehicleRegistration",
                                              "cmdItemDeclaration",
                                              "cmdPropertyRelease",
                                              "CmdCloseReport"};
// The button left out is the one pressed: it stays in view as the heading of the list it opens,
// while the other ten make room. The order of these lists is not the order on the screen; that
// follows from the tops in the item table.
inline constexpr auto ReportsListButRegR = ListWithout(ReportsList, "CmdRegR");
inline constexpr auto ReportsListButAppR = ListWithout(ReportsList, "CmdAppR");
inline constexpr auto ReportsListButBlaR = ListWithout(ReportsList, "CmdBlaR");
// This list and the next two share the Help column and the same tops, with CmdCheckIn,
// CmdAppointmentR and CmdBlacklistedR all at 3230. No two of them may be visible at once.
inline constexpr const char *RegReportsList[] = {"CmdCheckIn", "CmdCheckOut", "CmdExceptional", "CmdCloseReportSub"};
inline constexpr const char *AppReportsList[] = {"CmdAppointmentR", "CmdAppointmentRH", "CmdCloseReportSubApp"};
inline constexpr const char *BlaReportsList[] = {"CmdBlacklistedR", "CmdBlacklistedRH", "CmdCloseReportSubBla"};
// The three lists above in one, 4 + 3 + 3 = 10 names, so that CmdReport can hide whichever of them
// was left open. A button added to one of the three must be added here as well.
inline constexpr const char *ThirdLevelReportLists[] = {
    "CmdCheckIn",       "CmdCheckOut",          "CmdExceptional",  "CmdCloseReportSub", "CmdAppointmentR",
    "CmdAppointmentRH", "CmdCloseReportSubApp", "CmdBlacklistedR", "CmdBlacklistedRH",  "CmdCloseReportSubBla"};
// The purging, archiving and restore lists lie on the same four places in the Help column, so
// again only one can be open at a time.
inline constexpr const char *PurgingList[] = {"CmdCheckOutU", "CmdAppointmentU", "CmdBlackListedU", "CmdCloseUtilSub"};
inline constexpr const char *ArchivingList[] = {"cmdarchcheckout", "Cmdarchappointment", "CmdarchBlacklisted",
                                                "Cmdarchclose"};
inline constexpr const char *RestoreArchList[] = {"CmdRestCheckOut", "CmdRestAppointment", "CmdRestblacklisted",
                                                  "Cmdrestclose"};
// Only the buttons that give way when one of these lists opens. CmdBackup and CmdRestore are not
// among them and stay where they are, above the list.
inline constexpr const char *UtilityListButtons[] = {"CmdPurging", "CmdArch", "CmdRestoreArch", "CmdPassword"};
// CmdPassword has no list of its own, so it is hidden by all three openers and needs no constant
// like these.
inline constexpr auto ButPurging = ListWithout(UtilityListButtons, "CmdPurging");
inline constexpr auto ButArch = ListWithout(UtilityListButtons, "CmdArch");
inline constexpr auto ButRestoreArch = ListWithout(UtilityListButtons, "CmdRestoreArch");

// Where the item button of this name stands in Items; Items.size() when it
// is not there.
constexpr std::size_t ItemIndex(std::string_view name)
{
    // A linear search through the table, where "CmdVisitor" gives 0 and "CmdEmployee" 1. Both
    // prefixes Cmd and cmd occur, and a name in the wrong case is not found.
    std::size_t i = 0;
    // The size test must come first, as it keeps Items[i] within the array. The array's declared
    // size must also equal the number of rows: a spare entry would have a null name, which cannot
    // be compared with a string_view.
    while (i < Items.size() && name != Items[i].name)
        ++i;
    return i;
}

// The item button of this name, or nullptr.
inline const Item *FindItem(std::string_view name)
{
    // The pointer leads into the constant table, so it stays valid for the whole run and must not
    // be freed.
    const std::size_t i = ItemIndex(name);
    return i < Items.size() ? &Items[i] : nullptr;
}

// Evaluated by the assertion below, so a misspelt name in a group stops the build instead of
// surfacing when the menu is built. It looks at the groups' own lists only; names in the inner
// lists and in ListActions have to be matched with the item table by hand.
constexpr bool EveryGroupItemIsInTheTable()
{
    for (const Group &group : Groups)
        for (const char *name : group.items)
            if (ItemIndex(name) == Items.size())
                return false;
    return true;
}
static_assert(EveryGroupItemIsInTheTable(), "a group lists a button the item table lacks");

// Changes the top only; the button keeps its column.
struct Move {
    const char *name;
    int top;
};

// What each in-place button does: shows, hides and moves within its group.
// Rows run in order: hide first, then show, then move.
struct ListAction {
    // The button pressed, which is the key of the row. Each item with Action::InPlace has exactly
    // one row here, 14 in all.
    const char *button;
    std::span<const char *const> shows;
    std::span<const char *const> hides;
    // Empty for a button that already stands where its open list needs it.
    std::span<const Move> moves;
};

// Puts both buttons back at their tops from the item table, in case a list was left open with one
// of them moved up. These numbers must stay equal to the ones in that table.
inline constexpr Move ReportsHome[] = {{"CmdAppR", 3225}, {"CmdBlaR", 3675}};
// Lifts the pressed button near the top of the column, next to its list, which starts at 3230 one
// column to the right. CmdRegR needs no such move, as it stands at 2780 already.
inline constexpr Move AppROpen[] = {{"CmdAppR", 2820}};
inline constexpr Move AppRHome[] = {{"CmdAppR", 3225}};
inline constexpr Move BlaROpen[] = {{"CmdBlaR", 2820}};
inline constexpr Move BlaRHome[] = {{"CmdBlaR", 3675}};
// CmdArch moves from 3675 up to 3225, about the place of CmdPurging, which is hidden meanwhile.
// CmdRestoreArch comes up to the same place from 4125, and CmdPurging itself never has to move.
inline constexpr Move ArchOpen[] = {{"CmdArch", 3225}};
inline constexpr Move ArchHome[] = {{"CmdArch", 3675}};
inline constexpr Move RestoreArchOpen[] = {{"CmdRestoreArch", 3225}};
inline constexpr Move RestoreArchHome[] = {{"CmdRestoreArch", 4125}};
inline constexpr const char *ReportButton[] = {"CmdReport"};

// The rows come in pairs, an opener and the Close button that undoes it. CmdAppR hides the other
// ten report buttons, shows its three and moves up to 2820; CmdCloseReportSubApp hides those
// three, shows all eleven again and moves CmdAppR back to 3225. Change both rows of a pair
// together, or a button stays hidden or out of place after closing.
inline constexpr std::array<ListAction, 14> ListActions{{
    {"CmdReport", ReportsList, ThirdLevelReportLists, ReportsHome},
    {"CmdCloseReport", ReportButton, ReportsList, {}},
    {"CmdRegR", RegReportsList, ReportsListButRegR, {}},
    {"CmdCloseReportSub", ReportsListButRegR, RegReportsList, {}},
    {"CmdAppR", AppReportsList, ReportsListButAppR, AppROpen},
    {"CmdCloseReportSubApp", ReportsList, AppReportsList, AppRHome},
    {"CmdBlaR", BlaReportsList, ReportsListButBlaR, BlaROpen},
    {"CmdCloseReportSubBla", ReportsList, BlaReportsList, BlaRHome},
    {"CmdPurging", PurgingList, ButPurging, {}},
    {"CmdCloseUtilSub", UtilityListButtons, PurgingList, {}},
    {"CmdArch", ArchivingList, ButArch, ArchOpen},
    {"Cmdarchclose", UtilityListButtons, ArchivingList, ArchHome},
    {"CmdRestoreArch", RestoreArchList, ButRestoreArch, RestoreArchOpen},
    {"Cmdrestclose", UtilityListButtons, RestoreArchList, RestoreArchHome},
}};

} // namespace desk::menu
