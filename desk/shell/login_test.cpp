/*
 * Drives the login of the menu window through its own boxes and buttons, against a database made
 * for the test, and checks the session values, the enabled controls, the focus and the stored
 * passwords that result. The fixture builds the data and shows the menu; the tests then add
 * accounts or visits, type, and set the login off. Message boxes and report windows are scripted
 * before the action that raises them, since they come up inside that action. One parameterised
 * fixture repeats the login from different focus positions, and the last tests cover the report of
 * visitors left over from earlier days.
 */
#include "desk/base/session.h"
#include "desk/common/password_encoding.h"
#include "desk/shell/frm_password.h"
#include "desk/shell/menu_table.h"
#include "desk/shell/tarro_menu.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/clock.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/report/preview.h"

#include <QPushButton>
#include <QtCore/qtestsupport_core.h>

namespace desk::testing {
namespace {

using forms::testing::ExpectedBox;
using forms::testing::ScriptedMessageBoxes;
using forms::testing::ScriptedWindows;

// Each test starts with the menu shown and nobody logged in. Accounts and visits are added by the
// test itself, after the menu is up, so they must be in place before the step that reads them.
class LoginTest : public DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        // The company name and the database are in place before the menu is shown, so that the
        // window starts up on a complete installation.
        WriteCompanyName(QStringLiteral("Orchid Labs"));
        MakeDatabase();
        menu.Show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a menu
        // that has already ended the program.
        ASSERT_FALSE(menu.ProgramEnded());
    }

    // The focus change between the two boxes is part of the login, not decoration: leaving the id
    // box runs the id checks, and entering the password box sets the user level. Filling both
    // boxes with SetText would skip those steps.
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

    // The stored password is a core::Value rather than a string so that a test can store Null as
    // well as an empty, digit-form or hashed password.
    void AddAccount(const QString &id, const QString &name, int level, const core::Value &storedPassword,
                    bool modify = true, bool del = true)
    {
        PasswordsRow(id, level, storedPassword)
            .Set(QStringLiteral("user_name"), name)
            .Set(QStringLiteral("usrModify"), modify)
            .Set(QStringLiteral("usrDelete"), del)
            .Insert();
    }

    // With withMaster false the visit gets a registration row but no master row for its id, which
    // is how the report test makes a visit that must be left out.
    void AddVisit(const QString &id, const QString &name, const QString &badge, const QDate &day, const QTime &time,
                  bool withMaster = true)
    {
        if (withMaster)
            MasterRow(id, name).Set(QStringLiteral("Company"), QStringLiteral("Acme Works")).Insert();
        RegistrationRow(id, badge, day, time).Insert();
    }

    // Alt+<letter> as the platform handles a button's accelerator: the
    // button is pressed where it stands and the focus stays where it was.
    void PressAccelerator(forms::CommandButton &button, Qt::Key letter)
    {
        auto *qt = static_cast<QPushButton *>(button.widget());
        // Checks the shortcut itself, because the press below goes straight to the button and
        // would work without one. A failed ASSERT leaves only this helper; the calling test goes
        // on.
        ASSERT_EQ(qt->shortcut(), QKeySequence(Qt::ALT | letter));
        // animateClick() presses at once and releases from a timer, and the click comes with the
        // release. The event loop therefore has to run until the button is up, or the caller would
        // check the window before the login had happened.
        qt->animateClick();
        ASSERT_TRUE(QTest::qWaitFor([qt] { return !qt->isDown(); }));
    }

    // Reads the table directly, past the windows. For an id without a row the result equals an
    // empty string, which the accounts window test uses to see that nothing was saved.
    QString StoredPassword(const QString &id)
    {
        return DbConnection()
            .ExecuteScalar(QStringLiteral("SELECT user_Password FROM Passwords WHERE user_id = ?"), {id})
            .ToString();
    }

    // Takes the button's caption as the sign of a login, since the same button logs in and out.
    // The session's level would not do: it is already set when the password box gets the focus.
    bool LoggedIn() const { return menu.ButtLogin.Caption() == QStringLiteral("&Login As Different User"); }

    // Fixes what counts as today for the visit tests. It is declared before the menu, so it is
    // constructed first and destroyed last, and the menu never sees the real time.
    core::testing::FixedClock clock{QDateTime(QDate(2026, 12, 18), QTime(9, 30))};
    TarroMenu menu;
};

TEST_F(LoginTest, AdminLogsInWithAnyLetterCaseOfTheId)
{
    // The id is typed in small letters here and in capitals in other tests; both reach the same
    // account, and the session keeps the spelling that was typed.
    LogIn(QStringLiteral("admin"), AdminPassword);
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(CurrentSession().CurrentUserLevel, QStringLiteral("1"));
    EXPECT_EQ(CurrentSession().CurrentUserId, QStringLiteral("admin"));
    EXPECT_EQ(menu.txtuser_name.Text(), QStringLiteral("Administrator"));
    EXPECT_FALSE(menu.txtUser_ID.Enabled());
    EXPECT_FALSE(menu.txtuser_Password.Enabled());
    // A level 1 user gets the whole row of groups enabled.
    for (const menu::Group &g : menu::Groups)
        EXPECT_TRUE(menu.Button(QLatin1String(g.name)).Enabled()) << g.name;
    // The login disables the two boxes that were in use, so the focus has to land somewhere
    // useful: on the first group.
    EXPECT_TRUE(menu.Button(QStringLiteral("CmdRegistration")).HasFocus());
}

TEST_F(LoginTest, AWrongPasswordIsRefusedAndSelectedForRetyping)
{
    ScriptedMessageBoxes expected(
        {ExpectedBox{QStringLiteral("Invalid Password!"), forms::VbOK, forms::VbExclamation}});
    LogIn(QStringLiteral("ADMIN"), QStringLiteral("adm1n-pass"));
    EXPECT_FALSE(LoggedIn());
    EXPECT_TRUE(menu.txtuser_Password.HasFocus());
    // The selection spans the whole text, so the next key typed replaces the wrong password.
    EXPECT_EQ(menu.txtuser_Password.SelLength(), menu.txtuser_Password.Text().size());
    EXPECT_EQ(CurrentSession().CurrentUserLevel, QStringLiteral("1")); // shown when the password box got the focus
    for (const menu::Group &g : menu::Groups)
        EXPECT_FALSE(menu.Button(QLatin1String(g.name)).Enabled());
}

// The ways to set the login off, each from where the focus then is.
enum class Way { Mouse, EnterInPasswordBox, AcceleratorInPasswordBox, AcceleratorInIdBox };

// The name becomes the suffix of the generated test name, so it must be unique and made of
// letters, digits or underscores only.
struct WayCase {
    const char *name;
    Way way;
};

class LoginWayTest : public LoginTest, public ::testing::WithParamInterface<WayCase> {
protected:
    // Expects TypeLogin() to have run, which leaves the focus in the password box. Three of the
    // ways start from there; only AcceleratorInIdBox moves the focus back first.
    void LogInBy(Way way)
    {
        switch (way) {
        case Way::Mouse: forms::testing::Click(menu.ButtLogin); break;
        case Way::EnterInPasswordBox: forms::testing::PressKey(menu, Qt::Key_Return); break;
        case Way::AcceleratorInIdBox:
            // Back in the id box: the login disables the box that has the
            // focus, and the focus moves on into the password box.
            forms::testing::FocusTo(menu.txtUser_ID);
            // From here the two accelerator cases are the same press; they differ only in where
            // the focus stands.
            [[fallthrough]];
        case Way::AcceleratorInPasswordBox: PressAccelerator(menu.ButtLogin, Qt::Key_L); break;
        }
    }
};

TEST_P(LoginWayTest, LogsInWhereverTheFocusIs)
{
    // All four ways must end in the same state: session level set, both boxes disabled and the
    // focus on the first group, even when the login disables the very box that holds the focus.
    TypeLogin(QStringLiteral("ADMIN"), AdminPassword);
    LogInBy(GetParam().way);
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(CurrentSession().CurrentUserLevel, QStringLiteral("1"));
    EXPECT_FALSE(menu.txtUser_ID.Enabled());
    EXPECT_FALSE(menu.txtuser_Password.Enabled());
    EXPECT_TRUE(menu.Button(QStringLiteral("CmdRegistration")).HasFocus());
}

// The lambda names each run after its case, for example LogsInWhereverTheFocusIs/Mouse, so a
// failure tells which way broke.
INSTANTIATE_TEST_SUITE_P(Cases, LoginWayTest,
                         ::testing::Values(WayCase{"Mouse", Way::Mouse},
                                           WayCase{"EnterInPasswordBox", Way::EnterInPasswordBox},
                                           WayCase{"AcceleratorInPasswordBox", Way::AcceleratorInPasswordBox},
                                           WayCase{"AcceleratorInIdBox", Way::AcceleratorInIdBox}),
                         [](const auto &c) { return std::string(c.param.name); });

// A password made in the accounts window, typed there and at the login key
// by key: the window keeps it whole or refuses it, and what it keeps logs in.
TEST_F(LoginTest, APasswordTheAccountsWindowTakesLogsInAsTyped)
{
    struct Case {
        const char *id;
        QString password;
        bool taken;
    };
    // The lengths lie on both sides of the limit of 10: 8 and exactly 10 are taken, 12 and 25 are
    // refused.
    const Case cases[] = {
        {"LEN8", QStringLiteral("pass-w08"), true},
        {"LEN10", QStringLiteral("pass-wd-10"), true},
        {"LEN12", QStringLiteral("pass-word-12"), false},
        {"LEN25", QStringLiteral("a-password-of-25-letters!"), false},
    };
    for (const Case &c : cases) {
        {
            // The inner block destroys the accounts window before the login is tried at the menu.
            FrmPassword accounts;
            accounts.Show();
            forms::testing::Click(accounts.CmdNewPass);
            forms::testing::Type(accounts.comboUser_Id, QLatin1String(c.id));
            forms::testing::Type(accounts.txtuser_name, QStringLiteral("Long Pass"));
            forms::testing::Type(accounts.txtuser_Password, c.password);
            forms::testing::Type(accounts.txtuser_retypepass, c.password);
            accounts.cboSecurityLevel.SetListIndex(1);
            // One box is due per case: a taken password leads to the question whether to save,
            // answered with Yes, and a refused one to the warning instead of the question.
            boxes->Expect(c.taken ? Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes)
                                  : Box(QStringLiteral("Your password is too large to decode. A password has at "
                                                       "most 10 characters."),
                                        forms::VbExclamation));
            forms::testing::Click(accounts.CmdSavePass);
            forms::testing::Click(accounts.CmdExitPass);
        }
        if (!c.taken) {
            // A refused password must leave no account behind, so there is nothing to log in with
            // and the case ends here.
            EXPECT_EQ(StoredPassword(QLatin1String(c.id)), QString()) << c.id;
            continue;
        }
        LogIn(QLatin1String(c.id), c.password);
        EXPECT_TRUE(LoggedIn()) << c.id;
        forms::testing::Click(menu.ButtLogin); // logs out for the next case
    }
}

TEST_F(LoginTest, ADigitFormPasswordLogsInAndIsStoredHashed)
{
    // The account has neither the modify nor the delete right, and its password is rewritten all
    // the same: the rewrite does not depend on the user's rights.
    AddAccount(QStringLiteral("GUARD1"), QStringLiteral("Night Guard"), 2, EncodePassword(QStringLiteral("abc")), false,
               false);
    {
        ScriptedMessageBoxes wrong({ExpectedBox{QStringLiteral("Invalid Password!")}});
        LogIn(QStringLiteral("guard1"), QStringLiteral("abd"));
    }
    // A refused login must not touch the stored form; only a matching password is known well
    // enough to be hashed.
    EXPECT_EQ(StoredPassword(QStringLiteral("GUARD1")), EncodePassword(QStringLiteral("abc")));

    // The id is still in its box after the refusal, so only the password needs replacing.
    menu.txtuser_Password.SetText(QStringLiteral("abc"));
    forms::testing::Click(menu.ButtLogin);
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(CurrentSession().CurrentUserLevel, QStringLiteral("2"));
    const QString hashed = StoredPassword(QStringLiteral("GUARD1"));
    EXPECT_TRUE(IsHashedForm(hashed));
    // The rewritten value must still match the typed password, or the user would be locked out at
    // the next login.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("abc"), hashed));

    // The hashed form logs in and stays as it is.
    forms::testing::Click(menu.ButtLogin);
    // The click above logged the user out and emptied the boxes, so both are typed again. The
    // unchanged text checked below shows that a hashed password is not rewritten at each login.
    LogIn(QStringLiteral("GUARD1"), QStringLiteral("abc"));
    EXPECT_TRUE(LoggedIn());
    EXPECT_EQ(StoredPassword(QStringLiteral("GUARD1")), hashed);
}

TEST_F(LoginTest, AFailedRewriteKeepsTheDigitFormAndLogsIn)
{
    AddAccount(QStringLiteral("GUARD1"), QStringLiteral("Night Guard"), 2, EncodePassword(QStringLiteral("abc")));
    // Typing comes before the failure is set up, because the focus change reads the account too
    // and its calls would shift the count.
    TypeLogin(QStringLiteral("GUARD1"), QStringLiteral("abc"));
    // The failed rewrite is reported in a box, but it does not stop the login: the password had
    // already matched. The digit form stays stored, so a later login can still use it.
    ScriptedMessageBoxes failed({InjectedFailureBox()});
    {
        // Calls of the login: the account, then the rewrite.
        db::testing::FailNthCall fail(2);
        forms::testing::Click(menu.ButtLogin);
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_TRUE(LoggedIn());
    EXPECT_EQ(StoredPassword(QStringLiteral("GUARD1")), EncodePassword(QStringLiteral("abc")));
}

TEST_F(LoginTest, AnAccountWithoutAStoredPasswordNeverLogsIn)
{
    // Null and an empty string are different values in the table, and both must mean that no
    // password fits, not that an empty one does.
    const std::pair<const char *, core::Value> stored[] = {{"Null", core::Value()}, {"empty", QString()}};
    for (const auto &[name, value] : stored) {
        // Gives each round its own account: TEMPN for Null and TEMPe for the empty string.
        const QString id = QStringLiteral("TEMP") + QLatin1String(name).left(1);
        AddAccount(id, QStringLiteral("Temp"), 2, value);
        // Two refusals are due per round, one for the empty password and one for the typed x.
        ScriptedMessageBoxes refused(
            {ExpectedBox{QStringLiteral("Invalid Password!")}, ExpectedBox{QStringLiteral("Invalid Password!")}});
        // The id alone, then Alt+L from the id box.
        menu.txtuser_Password.SetText(QString());
        forms::testing::Type(menu.txtUser_ID, id);
        PressAccelerator(menu.ButtLogin, Qt::Key_L);
        EXPECT_FALSE(LoggedIn()) << name;
        EXPECT_TRUE(menu.txtuser_Password.HasFocus()) << name;
        // Anything typed is refused as well.
        forms::testing::Type(menu.txtuser_Password, QStringLiteral("x"));
        forms::testing::Click(menu.ButtLogin);
        EXPECT_FALSE(LoggedIn()) << name;
        // Clears the id so that the next round types into an empty box.
        menu.txtUser_ID.SetText(QString());
    }
}

TEST_F(LoginTest, ALevelThreeAccountCannotLogIn)
{
    // The stored password is the right one, so the refusals below can only come from the level.
    AddAccount(QStringLiteral("CLIENT"), QStringLiteral("Client"), 3, HashPassword(QStringLiteral("pw")));
    // The password box refuses the id when it gets the focus, and the login
    // refuses it again.
    ScriptedMessageBoxes expected(
        {ExpectedBox{QStringLiteral("Invalid User Id"), forms::VbOK, forms::VbExclamation},
         ExpectedBox{QStringLiteral("Incorrect User Id"), forms::VbOK, forms::VbExclamation}});
    forms::testing::Type(menu.txtUser_ID, QStringLiteral("CLIENT"));
    forms::testing::FocusTo(menu.txtuser_Password);
    EXPECT_TRUE(menu.txtUser_ID.HasFocus());
    // Set directly, since the refused id sends the focus back and the password box cannot be
    // reached by typing. This gets the login button to its own check of the level.
    menu.txtuser_Password.SetText(QStringLiteral("pw"));
    forms::testing::Click(menu.ButtLogin);
    EXPECT_FALSE(LoggedIn());
    EXPECT_TRUE(menu.txtUser_ID.HasFocus());
}

TEST_F(LoginTest, AnApostropheInTheIdIsRefusedWhenLeavingTheBox)
{
    // Only leaving the box raises the message; typing the apostrophe does not.
    ScriptedMessageBoxes expected(
        {ExpectedBox{QStringLiteral("System will not allow ' in the entry!"), forms::VbOK, forms::VbExclamation}});
    forms::testing::Type(menu.txtUser_ID, QStringLiteral("O'Neil"));
    forms::testing::FocusTo(menu.txtuser_Password);
    EXPECT_TRUE(menu.txtUser_ID.HasFocus());
}

TEST_F(LoginTest, LogoutLocksTheMenuAndEmptiesTheBoxes)
{
    LogIn(QStringLiteral("ADMIN"), AdminPassword);
    // Opens a list first, so that the logout has visible item buttons to hide.
    forms::testing::Click(menu.Button(QStringLiteral("CmdSetup")));
    forms::testing::Click(menu.ButtLogin);
    EXPECT_EQ(menu.ButtLogin.Caption(), QStringLiteral("&Login"));
    EXPECT_EQ(CurrentSession().CurrentUserLevel, QString());
    // Logout empties the level but keeps the id, so a filled id does not mean that someone is
    // logged in.
    EXPECT_EQ(CurrentSession().CurrentUserId, QStringLiteral("ADMIN"));
    for (QString box :
         {menu.txtUser_ID.Text(), menu.txtuser_Password.Text(), menu.txtuser_name.Text(), menu.txtuser_Level.Text()})
        EXPECT_EQ(box, QString());
    EXPECT_TRUE(menu.txtUser_ID.Enabled());
    EXPECT_TRUE(menu.txtUser_ID.HasFocus());
    // Goes through the whole item table, so a button left visible in any list is caught, not just
    // one in the Setup list opened above.
    for (const menu::Item &item : menu::Items)
        EXPECT_FALSE(menu.Button(QLatin1String(item.name)).Visible()) << item.name;
}

// --- the overstay report after login -------------------------------------------

TEST_F(LoginTest, NoVisitFromAnEarlierDayShowsNoReport)
{
    // The visit starts on the day of the fixed clock, an hour and a half before its time. Only an
    // earlier day counts, however long the visit has lasted.
    AddVisit(QStringLiteral("800101015555"), QStringLiteral("Today Visitor"), QStringLiteral("B01"),
             QDate(2026, 12, 18), QTime(8, 0));
    ScriptedWindows windows; // any report window would fail the test
    LogIn(QStringLiteral("ADMIN"), AdminPassword);
    EXPECT_TRUE(LoggedIn());
    EXPECT_TRUE(windows.Shown().isEmpty());
}

TEST_F(LoginTest, TheReportListsTheVisitorsStillOnSiteFromEarlierDays)
{
    // Of the four visits two belong in the report. The third is from today, and the fourth is old
    // enough but has no master row. The two are inserted in the opposite order to the one
    // expected, so the report must do its own sorting.
    AddVisit(QStringLiteral("900202026666"), QStringLiteral("Zed Early"), QStringLiteral("B02"), QDate(2026, 12, 16),
             QTime(14, 5));
    AddVisit(QStringLiteral("800101015555"), QStringLiteral("Amy Late"), QStringLiteral("B01"), QDate(2026, 12, 17),
             QTime(9, 7));
    AddVisit(QStringLiteral("700303037777"), QStringLiteral("Today Visitor"), QStringLiteral("B03"),
             QDate(2026, 12, 18), QTime(8, 0));
    AddVisit(QStringLiteral("600404048888"), QStringLiteral("No Master"), QStringLiteral("B04"), QDate(2026, 12, 1),
             QTime(8, 0), false);

    ScriptedWindows windows;
    std::vector<QStringList> rows;
    // Runs while the login shows the preview. The texts are copied out here because the window
    // belongs to the login and is not at hand afterwards.
    windows.On<report::Preview>([&](report::Preview &preview) {
        EXPECT_EQ(preview.Caption(), QStringLiteral("Triggering Report"));
        const report::Page &page = preview.layout().pages.at(0);
        // Collects by column, not by visitor: each box name gives one list holding that field for
        // the visitors in printed order, so rows[0] has the ids and rows[3] the times.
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
    // Guards the indexing below, since the vector stays empty if the handler did not run.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("800101015555"), QStringLiteral("900202026666")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("Amy Late"), QStringLiteral("Zed Early")}));
    EXPECT_EQ(rows[2], (QStringList{QStringLiteral("17/12/2026"), QStringLiteral("16/12/2026")}));
    // Times print on the 12-hour clock without a leading zero on the hour: 9:07 stays 9:07 AM and
    // 14:05 becomes 2:05 PM.
    EXPECT_EQ(rows[3], (QStringList{QStringLiteral("9:07 AM"), QStringLiteral("2:05 PM")}));
    EXPECT_TRUE(LoggedIn());
}

} // namespace
} // namespace desk::testing
