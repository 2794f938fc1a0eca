/*
 * Checks how the directory settings are read, which people the desk refuses to store, and what New
 * and a name pick do in the profile window. The window tests write the settings first, then open a
 * window and click its buttons, and read the result from its fields, its mode and the message
 * boxes it raised. The filled list needs a running test directory server; the other tests need
 * none.
 */
#include "desk/employees/directory_lookup.h"
#include "desk/employees/frm_employee_profile.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"
#include "platform/core/codepage.h"
#include "platform/directory/testing/test_server.h"

#include "platform/forms/testing.h"

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::ExpectedBox;
using forms::testing::ScriptedMessageBoxes;

// The tests share one window, which Open replaces. UseDirectory comes before Open in the tests, so
// that a window never starts with the settings of an earlier step.
class DirectoryLookupTest : public DeskTest {
protected:
    DirectoryLookupTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        PasswordsRow(QStringLiteral("ADMIN"), 1, core::Value()).Insert();
        CurrentSession().CurrentUserId = QStringLiteral("ADMIN");
        DepartmentRow(QStringLiteral("ADM")).Insert();
    }
    void Open()
    {
        window = std::make_unique<FrmEmployeeProfile>();
        window->Show();
    }
    // The order is that of the expected list in the pick test. Number, badge and vehicle (first,
    // third and last) have no counterpart in DirectoryPerson, so a pick has to leave them alone.
    QStringList Fields() const
    {
        const FrmEmployeeProfile &w = *window;
        return {w.cboEmpNo.Text(), w.cboEmpName.Text(), w.txtBadgeNo.Text(),  w.cboDepartment.Text(),
                w.txtEmail.Text(), w.txtHP.Text(),      w.txtOfficeNo.Text(), w.txtEmpVehicle.Text()};
    }
    std::unique_ptr<FrmEmployeeProfile> window;

    // The short timeout replaces the default of 10 seconds, so that a server that does not answer
    // holds a test up only briefly.
    void UseDirectory(const QString &server, int port)
    {
        ASSERT_TRUE(WriteIniValue("ExchangeServerSetting", "Valid", "Yes"));
        ASSERT_TRUE(WriteIniValue("ExchangeServerSetting", "Name", server));
        ASSERT_TRUE(WriteIniValue("ExchangeServerSetting", "Port", QString::number(port)));
        ASSERT_TRUE(WriteIniValue("ExchangeServerSetting", "Timeout", "2"));
    }
    // Picks by position, as a user does in the list. Where a name occurs twice the first entry is
    // taken, and a name not in the list fails the test.
    void PickName(const QString &name)
    {
        for (int i = 0; i < window->cboEmpName.ListCount(); ++i)
            if (window->cboEmpName.List(i) == name)
                return window->cboEmpName.SetListIndex(i);
        ADD_FAILURE() << "no name " << name.toStdString();
    }
};

// The server box takes "host:port"; a name without a port takes the Port
// key, as older settings files hold it.
TEST_F(DirectoryLookupTest, TheServerNameMayCarryItsPort)
{
    struct Case {
        const char *name, *port, *server;
        int expected;
    };
    for (const Case &c :
         {Case{"ldap.example:1389", "", "ldap.example", 1389}, Case{" 10.0.0.5:636 ", "389", "10.0.0.5", 636},
          Case{"ldap.example", "1389", "ldap.example", 1389}, Case{"ldap.example", "", "ldap.example", 389},
          Case{"ldap.example:", "1389", "ldap.example:", 1389},
          Case{"ldap.example:99999", "", "ldap.example:99999", 389}, Case{"a:1:2", "", "a:1:2", 389}}) {
        SCOPED_TRACE(c.name);
        // Both keys are written on each pass, so no case sees the port of the one before.
        ASSERT_TRUE(WriteIniValue("ExchangeServerSetting", "Name", c.name));
        ASSERT_TRUE(WriteIniValue("ExchangeServerSetting", "Port", c.port));
        const DirectorySetting setting = ReadDirectorySetting();
        EXPECT_EQ(setting.server, c.server);
        EXPECT_EQ(setting.port, c.expected);
    }
}

// A person with a letter the desk cannot store, in any of the texts a pick
// copies, is refused with the limit named.
TEST(DirectoryPerson, ALetterOutsideTheCodePageIsRefusedInEveryText)
{
    const DirectoryPerson plain{"zoe@example.com", "Zoë Ferré", "Sales", "+65 9000", "6000"};
    EXPECT_EQ(PersonNotStorable(plain), "");
    // One field at a time gets the letter while the other four stay storable, so a field left out
    // of the check would fail here.
    for (QString DirectoryPerson::*field :
         {&DirectoryPerson::empMail, &DirectoryPerson::empName, &DirectoryPerson::empDept, &DirectoryPerson::empHP,
          &DirectoryPerson::empPhone}) {
        DirectoryPerson person = plain;
        person.*field += QString::fromUtf8("Ł");
        EXPECT_EQ(PersonNotStorable(person), core::NotInAnsiMessage(QString::fromUtf8("Ł")));
    }
}

TEST_F(DirectoryLookupTest, NewFillsTheNamesAndAPickCopiesTheFirstPersonOfTheName)
{
    const int port = directory::testing::TestServerPort();
    if (port == 0)
        GTEST_SKIP() << "no test directory server runs; ctest starts one";
    UseDirectory(QStringLiteral("127.0.0.1"), port);
    Open();
    Click(window->cmdNew);
    // The list holds one entry per object, nameless ones too, so a list position is no index into
    // the people.
    ASSERT_EQ(window->cboEmpName.ListCount(), directory::testing::TestServerEntries());
    EXPECT_EQ(window->cboEmpName.List(0), QString()); // an object without a name
    window->txtEmpVehicle.SetText(QStringLiteral("CAR 1"));
    PickName(QStringLiteral("Lee Wong"));
    EXPECT_EQ(Fields(), QStringList({"", "Lee Wong", "", "ENG", "lee.first@calvane.test", "011-1", "03-1", "CAR 1"}));
    // The apostrophe must not disturb the search by name. This person's empty HP also has to
    // replace the 011-1 that the pick before left in the box.
    PickName(QStringLiteral("Pat O'Brien"));
    EXPECT_EQ(window->cboDepartment.Text(), QStringLiteral("ADM"));
    EXPECT_EQ(window->txtHP.Text(), QString()); // the directory has none
    EXPECT_EQ(window->txtEmpVehicle.Text(), QStringLiteral("CAR 1"));
    // The nameless entry matches no person, so the fields keep what Pat's pick put there.
    window->cboEmpName.SetListIndex(0);
    EXPECT_EQ(window->txtEmail.Text(), QStringLiteral("pat@calvane.test"));
    PickName(QStringLiteral("Zoë Ångström"));
    EXPECT_EQ(window->cboDepartment.Text(), QStringLiteral("Forsøg"));
    Click(window->cmdCancel);
    EXPECT_EQ(window->cboEmpName.ListCount(), 0);
}

TEST_F(DirectoryLookupTest, WithoutAServerOrWithoutAnAnswerNewGoesOnWithoutNames)
{
    UseDirectory(QString(), 389);
    Open();
    {
        ExpectedBox noServer = Box(QStringLiteral("You must setup your Exchange Server Name."), 0);
        noServer.buttons = forms::VbOKOnly;
        noServer.title = QString(); // the program's own title
        ScriptedMessageBoxes script({noServer});
        Click(window->cmdNew);
    }
    EXPECT_EQ(window->Mode(), QStringLiteral("NEW"));
    // The old window goes before the settings change, so the next step starts from a new one.
    window.reset();
    // Nothing is expected to listen on port 1 of this machine, so the connection fails.
    UseDirectory(QStringLiteral("127.0.0.1"), 1);
    Open();
    {
        ScriptedMessageBoxes script({ErrorBox(-2147467259, QStringLiteral("Cannot reach the directory server: "
                                                                          "Can't contact LDAP server"))});
        Click(window->cmdNew);
    }
    EXPECT_EQ(window->Mode(), QStringLiteral("NEW"));
    EXPECT_EQ(window->cboEmpName.ListCount(), 0);
    window.reset();
    // The unreachable server is still set, so a lookup here would end in the same error box as
    // above.
    ASSERT_TRUE(WriteIniValue("ExchangeServerSetting", "Valid", "yes")); // only exactly "Yes" looks up
    Open();
    Click(window->cmdNew);
    EXPECT_EQ(window->Mode(), QStringLiteral("NEW"));
}

} // namespace
} // namespace desk::testing
