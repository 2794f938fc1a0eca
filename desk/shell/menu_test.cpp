/*
 * Drives a TarroMenu the way a user would, by typing, moving the focus and clicking, and then
 * checks which item buttons are visible, where they stand and what opened. A typical test logs in
 * at a level, presses a group button and reads the result back from the widgets through Visible()
 * and Top(). The login comes before the group press because the level decides which items a group
 * shows. Message boxes and windows are answered by scripted objects, which must exist before the
 * click that brings them up. Two parameterised suites cover the groups by level and the check of
 * the images folder.
 */
#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/common/window_catalog.h"
#include "desk/shell/menu_table.h"
#include "desk/shell/shell_windows.h"
#include "desk/shell/tarro_menu.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/forms/twips.h"

#include <QDir>
#include <QFontMetrics>
#include <QWidget>

namespace desk::testing {
namespace {

using forms::testing::ExpectedBox;
using forms::testing::ScriptedMessageBoxes;
using forms::testing::ScriptedWindows;

class MenuTest : public DeskTest {
protected:
    void SetUp() override
    {
        // The menu is shown last, so that whatever it does on showing finds the company name, the
        // database and the browser hook in place.
        DeskTest::SetUp();
        RegisterShellWindows();
        WriteCompanyName(QStringLiteral("Orchid Labs"));
        MakeDatabase();
        // Records the address in place of opening a browser, so a test can count the clicks that
        // got through.
        menu.OpenBrowser = [this](const QUrl &url) { browsed.push_back(url); };
        menu.Show();
    }

    // Logs in through the menu's own boxes. Level 1 uses the ADMIN account with AdminPassword; any
    // other level first inserts an OPER row with that level. The assertion at the end returns only
    // from this helper, so after a failed login the calling test is marked failed but still runs
    // on.
    void LogInAsLevel(int level)
    {
        if (level != 1) {
            // The stored password in this row and the "abc" typed below belong together: change
            // one alone and the login assertion fails.
            PasswordsRow(QStringLiteral("OPER"), level, QStringLiteral("097098297")).Insert();
        }
        forms::testing::Type(menu.txtUser_ID, level == 1 ? QStringLiteral("ADMIN") : QStringLiteral("OPER"));
        // Moving the focus takes it off the user ID box, so any handling tied to leaving that box
        // runs before the password is typed.
        forms::testing::FocusTo(menu.txtuser_Password);
        forms::testing::Type(menu.txtuser_Password, level == 1 ? AdminPassword : QStringLiteral("abc"));
        forms::testing::Click(menu.ButtLogin);
        // The session keeps the level as text, so the number is converted before comparing.
        ASSERT_EQ(CurrentSession().CurrentUserLevel, QString::number(level));
    }

    void Press(const char *name) { forms::testing::Click(menu.Button(QLatin1String(name))); }

    // Collects names in the order of menu::Items, not in the order of pressing or of position on
    // screen. Expected lists have to follow that table's order, or the comparison fails even when
    // the right buttons are visible.
    QStringList Visible() const
    {
        QStringList names;
        for (const menu::Item &item : menu::Items)
            if (menu.Button(QLatin1String(item.name)).Visible())
                names << QLatin1String(item.name);
        return names;
    }

    // Compare the result with OnScreen() and not with a bare twip figure, since a position between
    // two pixels comes back rounded.
    int Top(const char *name) const { return menu.Button(QLatin1String(name)).Top(); }
    // Positions read back at whole pixels, as the platform keeps them.
    static int OnScreen(int twips) { return forms::ToTwips(forms::ToPixels(twips)); }

    // Constructed with the fixture, before SetUp runs, so its constructor cannot count on the
    // settings or the database made there.
    TarroMenu menu;
    std::vector<QUrl> browsed;
};

// The name becomes part of the test's name, so it must be unique in the suite and made of letters,
// digits or underscores. The shown list must not be empty, because the test takes its first entry.
struct GroupCase {
    const char *name;
    int level;
    const char *group;
    QStringList shown;
};

class GroupTest : public MenuTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupTest, ShowsTheItemsTheLevelMaySee)
{
    LogInAsLevel(GetParam().level);
    Press(GetParam().group);
    EXPECT_EQ(Visible(), GetParam().shown);
    // Opening a group moves the focus to the first item the level may see.
    EXPECT_TRUE(menu.Button(GetParam().shown.front()).HasFocus());
}

// The order matters: the level 2 case takes mid(0, 4), which is cmdVisitorProfile to
// cmdVehicleType. An item inserted among the first four shifts that slice.
const QStringList SetupAll{"cmdVisitorProfile", "cmdPreVisitor",       "CmdProfile",    "cmdVehicleType",
                           "CmdMailServer",     "cmdBreakTimeSetting", "CmdImagesPath", "cmdDevice"};

// The cases pair levels where the outcome differs: CmdUtilities shows six items at level 1 but
// only CmdBackup and CmdRestore at level 2. The last argument names each test after its case, as
// in ShowsTheItemsTheLevelMaySee/SetupLevel1.
INSTANTIATE_TEST_SUITE_P(Cases, GroupTest,
                         ::testing::Values(GroupCase{"SetupLevel1", 1, "CmdSetup", SetupAll},
                                           GroupCase{"SetupLevel2", 2, "CmdSetup", SetupAll.mid(0, 4)},
                                           GroupCase{"UtilitiesLevel1",
                                                     1,
                                                     "CmdUtilities",
                                                     {"CmdBackup", "CmdRestore", "CmdPurging", "CmdArch",
                                                      "CmdRestoreArch", "CmdPassword"}},
                                           GroupCase{"UtilitiesLevel2", 2, "CmdUtilities", {"CmdBackup", "CmdRestore"}},
                                           GroupCase{"RegistrationLevel2",
                                                     2,
                                                     "CmdRegistration",
                                                     {"CmdVisitor", "CmdEmployee", "cmdVehicle", "cmdSTraining"}},
                                           GroupCase{"Tracking", 2, "cmdTracking", {"cmdItemOut", "cmdPRReturn"}},
                                           GroupCase{"ViewPrint", 1, "CmdViewPrint", {"CmdReport"}},
                                           GroupCase{"Help", 1, "CmdHelp", {"CmdAbout", "CmdCamera"}}),
                         [](const auto &c) { return std::string(c.param.name); });

// Needs no menu or login, since ItemsShown takes the group and the level as arguments. The unknown
// name is dropped without disturbing its neighbours, and the result keeps the group's own order:
// CmdMailServer comes first here, although Visible() lists it after cmdVisitorProfile. Level 2
// then loses CmdMailServer.
TEST(MenuItemsShownTest, AGroupNamingAButtonTheTableLacksShowsItNowhere)
{
    const char *items[] = {"CmdMailServer", "NoSuchButton", "cmdVisitorProfile"};
    const menu::Group setup{"CmdSetup", "Setup", menu::SetupColumn, items};
    EXPECT_EQ(menu::ItemsShown(setup, QStringLiteral("1")),
              (std::vector<QString>{QStringLiteral("CmdMailServer"), QStringLiteral("cmdVisitorProfile")}));
    EXPECT_EQ(menu::ItemsShown(setup, QStringLiteral("2")), std::vector<QString>{QStringLiteral("cmdVisitorProfile")});
}

// Opening the archive list hides CmdPurging, CmdRestoreArch and CmdPassword, lifts CmdArch from
// 3675 to 3225 and adds four entries, which makes seven visible buttons.
TEST_F(MenuTest, ArchivingMovesUpAndAnotherGroupClosesItAll)
{
    LogInAsLevel(1);
    Press("CmdUtilities");
    Press("CmdArch");
    EXPECT_EQ(Top("CmdArch"), OnScreen(3225));
    EXPECT_EQ(Visible(), (QStringList{"CmdBackup", "CmdRestore", "CmdArch", "cmdarchcheckout", "Cmdarchappointment",
                                      "CmdarchBlacklisted", "Cmdarchclose"}));
    Press("CmdHelp");
    EXPECT_EQ(Visible(), (QStringList{"CmdAbout", "CmdCamera"}));
    // Coming back must show the plain six items with CmdArch at its usual height, although the
    // list was left through another group and Cmdarchclose was never pressed.
    Press("CmdUtilities");
    EXPECT_EQ(Visible().size(), 6);
    EXPECT_EQ(Top("CmdArch"), OnScreen(3675));
    EXPECT_EQ(Top("CmdRestoreArch"), OnScreen(4125));
}

// Here each list is closed by its own close button while the group stays open. CmdRestoreArch
// rises from 4125 to 3225 and has to return, and the count goes back to six after both lists.
TEST_F(MenuTest, UtilityListsOpenAndCloseInPlace)
{
    LogInAsLevel(1);
    Press("CmdUtilities");
    Press("CmdRestoreArch");
    EXPECT_EQ(Top("CmdRestoreArch"), OnScreen(3225));
    Press("Cmdrestclose");
    EXPECT_EQ(Top("CmdRestoreArch"), OnScreen(4125));
    EXPECT_EQ(Visible().size(), 6);
    Press("CmdPurging");
    EXPECT_EQ(Visible(), (QStringList{"CmdBackup", "CmdRestore", "CmdPurging", "CmdCheckOutU", "CmdAppointmentU",
                                      "CmdBlackListedU", "CmdCloseUtilSub"}));
    Press("CmdCloseUtilSub");
    EXPECT_EQ(Visible().size(), 6);
}

// Walks through three sub-lists of the report list. The full list counts twelve buttons including
// CmdReport itself, and that figure is the sign that a sub-list has closed completely.
TEST_F(MenuTest, ReportListsOpenCloseAndMove)
{
    LogInAsLevel(2);
    Press("CmdViewPrint");
    Press("CmdReport");
    EXPECT_EQ(Visible().size(), 12);
    Press("CmdAppR");
    EXPECT_EQ(Top("CmdAppR"), OnScreen(2820));
    EXPECT_EQ(Visible(),
              (QStringList{"CmdReport", "CmdAppR", "CmdAppointmentR", "CmdAppointmentRH", "CmdCloseReportSubApp"}));
    // Pressing CmdReport while a sub-list is open goes back to the full list and does not fold it
    // away. CmdAppR returns from 2820 to 3225.
    Press("CmdReport");
    EXPECT_EQ(Top("CmdAppR"), OnScreen(3225));
    EXPECT_EQ(Visible().size(), 12);

    Press("CmdRegR");
    // This height shows why OnScreen() is needed: at 15 twips to the pixel, 2780 is 185.33 pixels,
    // so the exact figure could not be read back.
    EXPECT_EQ(Top("CmdRegR"), OnScreen(2780));
    EXPECT_EQ(Visible(), (QStringList{"CmdReport", "CmdRegR", "CmdCheckIn", "CmdCheckOut", "CmdExceptional",
                                      "CmdCloseReportSub"}));
    Press("CmdCloseReportSub");
    EXPECT_EQ(Visible().size(), 12);

    Press("CmdBlaR");
    EXPECT_EQ(Top("CmdBlaR"), OnScreen(2820));
    Press("CmdCloseReportSubBla");
    EXPECT_EQ(Top("CmdBlaR"), OnScreen(3675));
    // Closing the report list itself leaves the state that CmdViewPrint alone gives, with just
    // CmdReport visible.
    Press("CmdCloseReport");
    EXPECT_EQ(Visible(), QStringList{"CmdReport"});
}

// The help label's text stays whole whichever list the menu shows: no button
// of any list stands over it, and it stays clear of the web-site line.
TEST_F(MenuTest, TheHelpLabelsTextIsNeverCovered)
{
    const QWidget *help = menu.Label8.widget();
    // Measures the drawn text from the label's top left corner, because the label's own box may be
    // larger than its caption and overlap there does no harm.
    const QRect text(help->geometry().topLeft(),
                     QSize(help->fontMetrics().horizontalAdvance(menu.Label8.Caption()), help->fontMetrics().height()));
    EXPECT_TRUE(menu.rect().contains(text));
    // Showing all the items at once stands in for opening the lists one after another.
    for (const menu::Item &item : menu::Items)
        menu.Button(QLatin1String(item.name)).SetVisible(true);
    // childAt gives the topmost visible child at a point, so getting the label back means that no
    // button lies over that corner.
    for (const QPoint corner : {text.topLeft(), text.topRight(), text.bottomLeft(), text.bottomRight()})
        EXPECT_EQ(menu.childAt(corner), help) << corner.x() << "," << corner.y();
    const QWidget *website = menu.lblWebsite.widget();
    const QRect websiteText(
        website->geometry().topLeft(),
        QSize(website->fontMetrics().horizontalAdvance(menu.lblWebsite.Caption()), website->fontMetrics().height()));
    EXPECT_FALSE(websiteText.intersects(text));
    EXPECT_FALSE(menu.CmdGo().widget()->geometry().intersects(text));
}

struct ImagesCase {
    const char *name;
    const char *path;    // "@" stands for an existing folder
    const char *message; // nullptr: the window opens
};

class ImagesFolderTest : public MenuTest, public ::testing::WithParamInterface<ImagesCase> {};

// The path is written after the menu is shown and logged in, so the click has to see the current
// setting and not one kept from start-up.
TEST_P(ImagesFolderTest, IsCheckedBeforeTheVisitorWindowOpens)
{
    LogInAsLevel(2);
    Press("CmdRegistration");
    QString path = QLatin1String(GetParam().path);
    // The marker is replaced here because the case table is built before a fixture exists that
    // could supply a folder.
    if (path == QLatin1String("@"))
        path = ImagesFolder();
    EXPECT_TRUE(WriteIniValue(QStringLiteral("Images Folder"), QStringLiteral("Path"), path));
    // A case without a message expects NotAvailableMessage, so every case meets exactly one box,
    // and that text shows the folder checks were passed.
    const QString message = GetParam().message ? QLatin1String(GetParam().message) : NotAvailableMessage;
    // Must be set up before the press, since the box appears during the click.
    ScriptedMessageBoxes expected({ExpectedBox{message}});
    Press("CmdVisitor");
    EXPECT_EQ(Visible(), (QStringList{"CmdVisitor", "CmdEmployee", "cmdVehicle", "cmdSTraining"}));
}

// Three spaces count as no path at all and get the same message as an empty value, while a path
// that leads nowhere gets its own.
INSTANTIATE_TEST_SUITE_P(Cases, ImagesFolderTest,
                         ::testing::Values(ImagesCase{"Blank", "   ", "Failed to get image folder path."},
                                           ImagesCase{"Empty", "", "Failed to get image folder path."},
                                           ImagesCase{"Missing", "/nonexistent/images", "Image folder does not exist."},
                                           ImagesCase{"Present", "@", nullptr}),
                         [](const auto &c) { return std::string(c.param.name); });

TEST_F(MenuTest, TheAboutBoxOpensModallyAndTheMenuStaysAsItWas)
{
    LogInAsLevel(1);
    Press("CmdHelp");
    ScriptedWindows windows;
    // The action does nothing; registering it lets the window be shown and recorded without a user
    // to close it.
    windows.On(QStringLiteral("frmAbout"), [](forms::Window &) {});
    Press("CmdAbout");
    EXPECT_EQ(windows.Shown(), QStringList{QStringLiteral("frmAbout")});
    EXPECT_EQ(Visible(), (QStringList{"CmdAbout", "CmdCamera"}));
}

TEST_F(MenuTest, TheSettingsWindowsOpenFromTheMenu)
{
    LogInAsLevel(1);
    const std::pair<const char *, const char *> items[] = {{"CmdSetup", "CmdMailServer"},
                                                           {"CmdSetup", "CmdImagesPath"},
                                                           {"CmdSetup", "cmdDevice"},
                                                           {"CmdUtilities", "CmdPassword"}};
    ScriptedWindows windows;
    for (const QString name : {"FrmMailServer", "FrmImagesSetting", "frmDeviceSetup", "FrmPassword"})
        windows.On(name, [](forms::Window &) {});
    // The group is pressed again before each item, so CmdSetup is pressed three times in a row and
    // its items must stay usable.
    for (const auto &[group, item] : items) {
        Press(group);
        Press(item);
    }
    EXPECT_EQ(windows.Shown(), (QStringList{"FrmMailServer", "FrmImagesSetting", "frmDeviceSetup", "FrmPassword"}));
}

// Runs without a login, and the second click must open the site again as the first did.
TEST_F(MenuTest, GoToOpensTheSiteEachTime)
{
    forms::testing::Click(menu.CmdGo());
    forms::testing::Click(menu.CmdGo());
    EXPECT_EQ(browsed.size(), 2u);
}

} // namespace
} // namespace desk::testing
