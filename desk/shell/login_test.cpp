#include "common/session.h"
#include "shell/menu_table.h"
#include "common/password_encoding.h"
#include "testing/desk_test.h"
#include "testing/rows.h"
#include "shell/tarro_menu.h"

#include "core/clock.h"
#include "report/preview.h"

namespace desk::testing {
namespace {

using forms::testing::ExpectedBox;
using forms::testing::ScriptedMessageBoxes;
using forms::testing::ScriptedWindows;

class LoginTest : public DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        WriteCompanyName(QStringLiteral("Orchid Labs"));
        MakeDatabase();
        menu.Show();
        ASSERT_FALSE(menu.ProgramEnded());
    }

    void TypeLogin(const QString &id, const QString &password)
    {
        forms::testing::Type(menu.txtUser_ID, id);
        forms::testing::FocusTo(menu.txtuser_Password);
        forms::testing::Type(menu.txtuser_Password, password);
    }

    void LogIn(const QString &id, const QString &password)
    {
        TypeLogin(id, password);
        forms::testing::Click(menu.ButtLogin);
    }

    void AddAccount(const QString &id, const QString &name, int level, const core::Value &storedPassword,
                    bool modify = true, bool del = true)
    {
        PasswordsRow(id, level, storedPassword)
            .Set(QStringLiteral("user_name"), name)
            .Set(QStringLiteral("usrModify"), modify)
            .Set(QStringLiteral("usrDelete"), del)
            .Insert();
    }

    void AddVisit(const QString &id, const QString &name, const QString &badge, const QDate &day, const QTime &time,
                  bool withMaster = true)
    {
        if (withMaster)
            MasterRow(id, name).Set(QStringLiteral("Company"), QStringLiteral("Acme Works")).Insert();
        RegistrationRow(id, badge, day, time).Insert();
    }

    bool LoggedIn() const { return menu.ButtLogin.Caption() == QStringLiteral("&Login As Different User"); }

    core::testing::FixedClock clock{QDateTime(QDate(2026, 12, 18), QTime(9, 30))};
    TarroMenu menu;
};

TEST_F(LoginTest, AdminLogsInWithAnyLetterCaseOfTheId)
{
    LogIn(QStringLiteral("admin"), AdminPassword);
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(CurrentSession().CurrentUserLevel, QStringLiteral("1"));
    EXPECT_EQ(CurrentSession().CurrentUserId, QStringLiteral("admin"));
    EXPECT_EQ(menu.txtuser_name.Text(), QStringLiteral("Administrator"));
    EXPECT_FALSE(menu.txtUser_ID.Enabled());
    EXPECT_FALSE(menu.txtuser_Password.Enabled());
    for (const menu::Group &g : menu::Groups)
        EXPECT_TRUE(menu.Button(QLatin1String(g.name)).Enabled()) << g.name;
    EXPECT_TRUE(menu.Button(QStringLiteral("CmdRegistration")).HasFocus());
}

TEST_F(LoginTest, AWrongPasswordIsRefusedAndSelectedForRetyping)
{
    ScriptedMessageBoxes expected({ExpectedBox{QStringLiteral("Invalid Password!"), forms::vbOK, forms::vbExclamation}});
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("adm1n-pass"));
    EXPECT_FALSE(LoggedIn());
    EXPECT_TRUE(menu.txtuser_Password.HasFocus());
    EXPECT_EQ(menu.txtuser_Password.SelLength(), menu.txtuser_Password.Text().size());
    EXPECT_EQ(CurrentSession().CurrentUserLevel, QStringLiteral("1"));   // shown when the password box got the focus
    for (const menu::Group &g : menu::Groups)
        EXPECT_FALSE(menu.Button(QLatin1String(g.name)).Enabled());
}

TEST_F(LoginTest, EnterInThePasswordBoxLogsIn)
{
    TypeLogin(QStringLiteral("ADMIN"), AdminPassword);
    forms::testing::PressKey(menu, Qt::Key_Return);
    EXPECT_TRUE(LoggedIn());
}

TEST_F(LoginTest, OlderDigitFormAccountsStillLogIn)
{
    AddAccount(QStringLiteral("GUARD1"), QStringLiteral("Night Guard"), 2, EncodePassword(QStringLiteral("abc")), false, false);
    LogIn(QStringLiteral("guard1"), QStringLiteral("abc"));
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(CurrentSession().CurrentUserLevel, QStringLiteral("2"));
}

TEST_F(LoginTest, AnEmptyStoredPasswordTakesOnlyAnEmptyBox)
{
    AddAccount(QStringLiteral("TEMP"), QStringLiteral("Temp"), 2, core::Value());
    {
        ScriptedMessageBoxes expected({ExpectedBox{QStringLiteral("Invalid Password!")}});
        LogIn(QStringLiteral("TEMP"), QStringLiteral("x"));
        EXPECT_FALSE(LoggedIn());
    }
    menu.txtuser_Password.SetText(QString());
    forms::testing::Click(menu.ButtLogin);
    EXPECT_TRUE(LoggedIn());
}

TEST_F(LoginTest, ALevelThreeAccountCannotLogIn)
{
    AddAccount(QStringLiteral("CLIENT"), QStringLiteral("Client"), 3, HashPassword(QStringLiteral("pw")));
    // The password box refuses the id when it gets the focus, and the login
    // refuses it again.
    ScriptedMessageBoxes expected({ExpectedBox{QStringLiteral("Invalid User Id"), forms::vbOK, forms::vbExclamation},
                                ExpectedBox{QStringLiteral("Incorrect User Id"), forms::vbOK, forms::vbExclamation}});
    forms::testing::Type(menu.txtUser_ID, QStringLiteral("CLIENT"));
    forms::testing::FocusTo(menu.txtuser_Password);
    EXPECT_TRUE(menu.txtUser_ID.HasFocus());
    menu.txtuser_Password.SetText(QStringLiteral("pw"));
    forms::testing::Click(menu.ButtLogin);
    EXPECT_FALSE(LoggedIn());
    EXPECT_TRUE(menu.txtUser_ID.HasFocus());
}

TEST_F(LoginTest, AnApostropheInTheIdIsRefusedWhenLeavingTheBox)
{
    ScriptedMessageBoxes expected({ExpectedBox{QStringLiteral("System will not allow ' in the entry!"), forms::vbOK,
                                            forms::vbExclamation}});
    forms::testing::Type(menu.txtUser_ID, QStringLiteral("O'Neil"));
    forms::testing::FocusTo(menu.txtuser_Password);
    EXPECT_TRUE(menu.txtUser_ID.HasFocus());
}

TEST_F(LoginTest, LogoutLocksTheMenuAndEmptiesTheBoxes)
{
    LogIn(QStringLiteral("ADMIN"), AdminPassword);
    forms::testing::Click(menu.Button(QStringLiteral("CmdSetup")));
    forms::testing::Click(menu.ButtLogin);
    EXPECT_EQ(menu.ButtLogin.Caption(), QStringLiteral("&Login"));
    EXPECT_EQ(CurrentSession().CurrentUserLevel, QString());
    EXPECT_EQ(CurrentSession().CurrentUserId, QStringLiteral("ADMIN"));
    for (QString box : {menu.txtUser_ID.Text(), menu.txtuser_Password.Text(), menu.txtuser_name.Text(), menu.txtuser_Level.Text()})
        EXPECT_EQ(box, QString());
    EXPECT_TRUE(menu.txtUser_ID.Enabled());
    EXPECT_TRUE(menu.txtUser_ID.HasFocus());
    for (const menu::Item &item : menu::Items)
        EXPECT_FALSE(menu.Button(QLatin1String(item.name)).Visible()) << item.name;
}

// --- the overstay report after login -------------------------------------------

TEST_F(LoginTest, NoVisitFromAnEarlierDayShowsNoReport)
{
    AddVisit(QStringLiteral("800101015555"), QStringLiteral("Today Visitor"), QStringLiteral("B01"), QDate(2026, 12, 18), QTime(8, 0));
    ScriptedWindows windows;   // any report window would fail the test
    LogIn(QStringLiteral("ADMIN"), AdminPassword);
    EXPECT_TRUE(LoggedIn());
    EXPECT_TRUE(windows.Shown().isEmpty());
}

TEST_F(LoginTest, TheReportListsTheVisitorsStillOnSiteFromEarlierDays)
{
    AddVisit(QStringLiteral("900202026666"), QStringLiteral("Zed Early"), QStringLiteral("B02"), QDate(2026, 12, 16), QTime(14, 5));
    AddVisit(QStringLiteral("800101015555"), QStringLiteral("Amy Late"), QStringLiteral("B01"), QDate(2026, 12, 17), QTime(9, 7));
    AddVisit(QStringLiteral("700303037777"), QStringLiteral("Today Visitor"), QStringLiteral("B03"), QDate(2026, 12, 18), QTime(8, 0));
    AddVisit(QStringLiteral("600404048888"), QStringLiteral("No Master"), QStringLiteral("B04"), QDate(2026, 12, 1), QTime(8, 0), false);

    ScriptedWindows windows;
    std::vector<QStringList> rows;
    windows.On<report::Preview>([&](report::Preview &preview) {
        EXPECT_EQ(preview.Caption(), QStringLiteral("Triggering Report"));
        const report::Page &page = preview.layout().pages.at(0);
        for (const char *box : {"txtid", "txtname", "txtdateIn", "txttimeIn"}) {
            QStringList texts;
            for (const report::Item *item : page.Named(QLatin1String(box)))
                texts << item->text;
            rows.push_back(texts);
        }
        EXPECT_TRUE(page.Named(QStringLiteral("Label3")).at(0)->text.contains(QStringLiteral("2026")));
    });
    LogIn(QStringLiteral("ADMIN"), AdminPassword);
    ASSERT_EQ(windows.Shown().size(), 1);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("800101015555"), QStringLiteral("900202026666")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("Amy Late"), QStringLiteral("Zed Early")}));
    EXPECT_EQ(rows[2], (QStringList{QStringLiteral("17/12/2026"), QStringLiteral("16/12/2026")}));
    EXPECT_EQ(rows[3], (QStringList{QStringLiteral("9:07 AM"), QStringLiteral("2:05 PM")}));
    EXPECT_TRUE(LoggedIn());
}

} // namespace
} // namespace desk::testing
