/*
 * These tests drive the mail server settings window and check what it shows, refuses and stores,
 * both in the MailServerSetup table and in the settings file. A test seeds the table with AddRow
 * and the file with Ini, shows the window, fills or switches controls and clicks OK or Cancel. It
 * then reads the results back through Rows and the reading form of Ini. A message box that a step
 * will raise is scripted before that step. The password tests depend on the key file named by
 * CALVANE_MACHINE_KEY, which the fixture sets for each test.
 */
#include "desk/shell/frm_mail_server.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/records/mail_server_records.h"
#include "desk/testing/desk_test.h"

#include "platform/core/codepage.h"
#include "platform/core/runtime_error.h"
#include "platform/crypto/data_protection.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"

namespace {

using desk::DbConnection;
using desk::testing::Box;
using forms::testing::Click;

class MailServerTest : public desk::testing::DeskTest {
protected:
    MailServerTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the key variable is set only
        // while the base is in place.
        DeskTest::SetUp();
        // Protected passwords depend on this variable: UnderAnotherKey changes it to make a value
        // that does not decrypt here.
        qputenv("CALVANE_MACHINE_KEY", File("machine.key").toLocal8Bit());
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so without this a later test would inherit
        // the key path.
        qunsetenv("CALVANE_MACHINE_KEY");
        DeskTest::TearDown();
    }
    void Ini(const QString &section, const QString &key, const QString &value)
    {
        // A fatal assertion in a helper leaves the helper only; the test is marked failed but its
        // next line still runs.
        ASSERT_TRUE(desk::WriteIniValue(section, key, value));
    }
    QString Ini(const QString &section, const QString &key)
    {
        // The preset text tells an absent key from an empty one: a refused save is expected to
        // give "<missing>", while a saved blank name is expected to give "".
        QString value = "<missing>";
        desk::ReadIniValue(section, key, value);
        return value;
    }
    void AddRow(const QString &password)
    {
        // The values go in by column position, with the password third. It is stored exactly as
        // passed, so a test chooses between plain, protected and damaged text.
        DbConnection().Execute("INSERT INTO MailServerSetup VALUES ('old.host', 'olduser', ?, 'Old', 'old@x')",
                               {password});
    }
    // The stored rows, "server|user|sender|address" one a line; the stored
    // password goes to storedPassword.
    QString Rows(QString *storedPassword = nullptr)
    {
        db::Recordset rs;
        rs.Open("SELECT * FROM MailServerSetup", DbConnection());
        QStringList rows;
        // An empty table gives an empty string, and two rows would give two lines, so one
        // comparison checks both the content and the number of rows.
        for (; !rs.Eof(); rs.MoveNext()) {
            rows << QStringList{rs.Field("MailServer").ToString(), rs.Field("MailServerUserID").ToString(),
                                rs.Field("SenderName").ToString(), rs.Field("SenderEmailAddr").ToString()}
                        .join('|');
            // With several rows the last one wins; with none the caller's string is left
            // untouched.
            if (storedPassword)
                *storedPassword = rs.Field("MailServerPassword").ToString();
        }
        return rows.join('\n');
    }
    void FillMailFields()
    {
        // The stray spaces around the server, user id and sender name are deliberate input for the
        // trimming check in the save test.
        window.txtSMPTServer.SetText(" smtp.site.test ");
        window.txtUserId.SetText("desk ");
        window.txtPassword.SetText("s3cret pass");
        window.txtSenderName.SetText(" Security Desk");
        window.txtEmailAddr.SetText("desk@site.test");
    }
    // Built together with the fixture, before SetUp runs, so tests put their rows and keys in
    // place before they call Show.
    desk::FrmMailServer window;
};

TEST_F(MailServerTest, MissingDirectoryKeysReadAsEmptyAndHideTheName)
{
    window.Show();
    EXPECT_EQ(window.Caption(), "Server Setting");
    EXPECT_TRUE(window.optValidity[1].Value());
    EXPECT_FALSE(window.txtServerName.Visible());
    EXPECT_FALSE(window.lblServerName.Visible());
    EXPECT_EQ(window.txtServerName.Text(), "");
    EXPECT_TRUE(window.optMailServerNo.Value());
    EXPECT_FALSE(window.txtSMPTServer.Enabled());

    // Both start as "x" so that the empty results prove GetServerSetting assigns them and does not
    // merely leave them alone.
    QString valid = "x", name = "x";
    window.GetServerSetting(valid, name);
    EXPECT_EQ(valid, "");
    EXPECT_EQ(name, "");
}

TEST_F(MailServerTest, ShowsTheStoredRowWithItsPasswordDecrypted)
{
    // Protected under the fixture's own key, so the window can turn it back into "pw-1".
    AddRow(crypto::ProtectText("pw-1"));
    Ini("MailServerSetting", "Valid", "Yes");
    // "Yes" selects optValidity[0] and shows the server name; index 1 is the "No" choice.
    Ini("ExchangeServerSetting", "Valid", "Yes");
    Ini("ExchangeServerSetting", "Name", "dir.site.test");
    window.Show();
    EXPECT_TRUE(window.optMailServerYes.Value());
    EXPECT_TRUE(window.txtSMPTServer.Enabled());
    EXPECT_EQ(window.txtSMPTServer.Text(), "old.host");
    EXPECT_EQ(window.txtPassword.Text(), "pw-1");
    EXPECT_EQ(window.txtEmailAddr.Text(), "old@x");
    EXPECT_TRUE(window.optValidity[0].Value());
    EXPECT_TRUE(window.txtServerName.Visible());
    EXPECT_EQ(window.txtServerName.Text(), "dir.site.test");
}

TEST_F(MailServerTest, SwitchNoWritesOnlyTheSettingsFile)
{
    AddRow("plain");
    Ini("MailServerSetting", "Valid", "Yes");
    window.Show();
    window.optMailServerNo.SetValue(true);
    EXPECT_FALSE(window.txtPassword.Enabled());
    // Blank boxes would be refused with the switch on Yes. Here OK still closes the window, which
    // shows that those checks do not apply on No.
    for (forms::TextBox *box : {&window.txtSMPTServer, &window.txtUserId, &window.txtPassword})
        box->SetText("");
    window.optValidity[1].SetValue(true);
    // With "No" chosen the typed name is dropped and the fixed text "server-name" is stored in its
    // place.
    window.txtServerName.SetText("ignored");
    Click(window.cmdOK);
    EXPECT_FALSE(window.IsLoaded());
    EXPECT_EQ(Ini("MailServerSetting", "Valid"), "No");
    EXPECT_EQ(Ini("ExchangeServerSetting", "Valid"), "No");
    EXPECT_EQ(Ini("ExchangeServerSetting", "Name"), "server-name");
    EXPECT_EQ(Rows(), "old.host|olduser|Old|old@x");
}

TEST_F(MailServerTest, EachBlankFieldIsRefusedInOrderAndNothingIsWritten)
{
    const std::pair<forms::TextBox desk::FrmMailServer::*, const char *> fields[] = {
        {&desk::FrmMailServer::txtSMPTServer, "Mail Server (SMPT) cannot be blank!"},
        {&desk::FrmMailServer::txtUserId, "Mail Server User ID cannot be blank!"},
        {&desk::FrmMailServer::txtPassword, "Mail Server Password cannot be blank!"},
        {&desk::FrmMailServer::txtSenderName, "Default Name cannot be blank!"},
        {&desk::FrmMailServer::txtEmailAddr, "Default e-mail Address cannot be blank!"},
    };
    window.Show();
    window.optMailServerYes.SetValue(true);
    window.optValidity[0].SetValue(true);
    for (const auto &[field, message] : fields) {
        // All five boxes are refilled in each round, because the round before blanked one. Just
        // one box is then blank, and its three spaces must count as blank.
        FillMailFields();
        (window.*field).SetText("   ");
        auto box = Box(message, forms::VbExclamation);
        box.title = "Server Setting";
        boxes->Expect(box);
        Click(window.cmdOK);
        EXPECT_TRUE(window.IsLoaded()) << message;
    }
    // Neither key existed before the clicks, so "<missing>" proves that no refused save got as far
    // as writing the file.
    EXPECT_EQ(Ini("MailServerSetting", "Valid"), "<missing>");
    EXPECT_EQ(Ini("ExchangeServerSetting", "Valid"), "<missing>");
    EXPECT_EQ(Rows(), "");
}

TEST_F(MailServerTest, WhatASaveCannotKeepIsRefusedWhereTypedAndNothingIsWritten)
{
    const QString header = ": a mail header cannot carry a line break or a control character.";
    struct Case {
        const char *name;
        forms::TextBox desk::FrmMailServer::*box;
        QString typed;
        QString said;
    };
    // The NUL, U+2028 and U+0085 texts are joined from QChar values, since a plain literal would
    // end at the NUL and the other two are not ASCII. The ESC literal is sound because '[' is no
    // hex digit and so ends the \x1b escape.
    const Case cases[] = {
        {"directory name outside the code page", &desk::FrmMailServer::txtServerName, "dc1.Łódź.site",
         core::NotInAnsiMessage("Ł")},
        {"directory name with a line break", &desk::FrmMailServer::txtServerName, "dc1\n[Company]",
         "The value of Name cannot be stored: it holds a line break."},
        {"sender with TAB", &desk::FrmMailServer::txtSenderName, "Front\tDesk",
         "Default Name may not hold TAB (U+0009)" + header},
        {"sender with ESC", &desk::FrmMailServer::txtSenderName, "Front\x1b[2JDesk",
         "Default Name may not hold ESC (U+001B)" + header},
        {"sender with NUL", &desk::FrmMailServer::txtSenderName, QString("Front") + QChar(0) + "Desk",
         "Default Name may not hold NUL (U+0000)" + header},
        {"sender with U+2028", &desk::FrmMailServer::txtSenderName, QString("Front") + QChar(0x2028) + "Desk",
         "Default Name may not hold LINE SEPARATOR (U+2028)" + header},
        {"sender with U+0085", &desk::FrmMailServer::txtSenderName, QString("Front") + QChar(0x85) + "Desk",
         "Default Name may not hold NEL (U+0085)" + header},
        {"sender with CR", &desk::FrmMailServer::txtSenderName, "Front\rDesk",
         "Default Name may not hold CR (U+000D)" + header},
        {"sender with LF", &desk::FrmMailServer::txtSenderName, "Front\nDesk",
         "Default Name may not hold LF (U+000A)" + header},
        {"address that is not one", &desk::FrmMailServer::txtEmailAddr, "desk@site.test, boss@site.test",
         "Default e-mail Address \"desk@site.test, boss@site.test\" is not one mail address."},
    };
    // This starting state differs from what the form would save (Yes, Yes, dc1.site and a new
    // row), so even a partial write would show up below.
    AddRow("plain");
    Ini("MailServerSetting", "Valid", "No");
    Ini("ExchangeServerSetting", "Valid", "No");
    Ini("ExchangeServerSetting", "Name", "dc0.site");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused form stays loaded with its fields, so each case gets a form of its own.
        desk::FrmMailServer form;
        form.Show();
        form.optMailServerYes.SetValue(true);
        form.optValidity[0].SetValue(true);
        // Every box first gets an acceptable value and then one is overwritten, so the expected
        // message can come only from that box.
        form.txtSMPTServer.SetText("smtp.site.test");
        form.txtUserId.SetText("desk");
        form.txtPassword.SetText("s3cret");
        form.txtSenderName.SetText("Front Desk");
        form.txtEmailAddr.SetText("desk@site.test");
        form.txtServerName.SetText("dc1.site");
        (form.*c.box).SetText(c.typed);
        // If the text box altered the typed text, for example by dropping a control character, the
        // case would no longer test the save, so the test stops here.
        ASSERT_EQ((form.*c.box).Text(), c.typed);
        auto box = Box(c.said, forms::VbExclamation);
        box.title = "Server Setting";
        boxes->Expect(box);
        Click(form.cmdOK);
        EXPECT_TRUE(form.IsLoaded());
        EXPECT_EQ(Ini("MailServerSetting", "Valid"), "No");
        EXPECT_EQ(Ini("ExchangeServerSetting", "Valid"), "No");
        EXPECT_EQ(Ini("ExchangeServerSetting", "Name"), "dc0.site");
        EXPECT_EQ(Rows(), "old.host|olduser|Old|old@x");
    }
}

TEST_F(MailServerTest, SaveReplacesTheRowTrimmedWithThePasswordProtected)
{
    AddRow("plain-old");
    Ini("MailServerSetting", "Valid", "Yes");
    window.Show();
    EXPECT_EQ(window.txtPassword.Text(), "plain-old"); // a plain value reads as it stands
    FillMailFields();
    window.optValidity[0].SetValue(true);
    // An empty name is accepted even with the first option chosen, and is stored as an empty
    // value.
    window.txtServerName.SetText("");
    Click(window.cmdOK);
    EXPECT_FALSE(window.IsLoaded());

    QString stored;
    // A single line shows that the old row was replaced, not added to. Trimming turned "
    // smtp.site.test " into "smtp.site.test" and "desk " into "desk".
    EXPECT_EQ(Rows(&stored), "smtp.site.test|desk|Security Desk|desk@site.test");
    EXPECT_NE(stored, "s3cret pass");
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_TRUE(crypto::IsProtected(stored));
    // Reading back through the records functions proves that the protected text still yields the
    // password as typed, inner space included.
    db::Recordset rs;
    ASSERT_TRUE(desk::records::OpenMailServerSetup(rs));
    EXPECT_EQ(desk::records::MailServerPassword(rs), "s3cret pass");
    EXPECT_EQ(Ini("MailServerSetting", "Valid"), "Yes");
    EXPECT_EQ(Ini("ExchangeServerSetting", "Valid"), "Yes");
    EXPECT_EQ(Ini("ExchangeServerSetting", "Name"), "");
}

// A password protected under another machine's key.
QString UnderAnotherKey(const QString &otherKeyFile)
{
    // Kept so that the fixture's key can be put back; otherwise the caller would go on to decrypt
    // under the other key.
    const QByteArray ours = qgetenv("CALVANE_MACHINE_KEY");
    qputenv("CALVANE_MACHINE_KEY", otherKeyFile.toLocal8Bit());
    const QString stored = crypto::ProtectText("pw-other");
    qputenv("CALVANE_MACHINE_KEY", ours);
    return stored;
}

// A protected password cut short.
QString Damaged(const QString &)
{
    // Cutting eight characters off the end leaves text that no longer decrypts even under the
    // right key. The unnamed parameter gives this function the same signature as UnderAnotherKey.
    const QString good = crypto::ProtectText("pw-1");
    return good.left(good.size() - 8);
}

// A case holds a function, not a finished password, because the text must be made inside the test,
// after SetUp has set the key variable.
struct UnreadableCase {
    const char *name;
    QString (*stored)(const QString &otherKeyFile);
};

class UnreadablePasswordTest : public MailServerTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadablePasswordTest, KeepsTheStoredSettingsUntilNewOnesAreTyped)
{
    const QString stored = GetParam().stored(File("other-machine.key"));
    QString reason;
    // The window's warning ends with the reason for the failure, so the test provokes the same
    // failure first and builds the expected text from it.
    try {
        crypto::UnprotectText(stored);
        FAIL() << "the stored password decrypts here";
    } catch (const core::RuntimeError &e) {
        reason = e.Description();
    }
    AddRow(stored);
    Ini("MailServerSetting", "Valid", "Yes");
    auto warning = Box("The stored mail server password cannot be read on this machine. Type it again, or leave "
                       "the box empty to keep the stored one.\n\n" +
                           reason,
                       forms::VbExclamation);
    warning.title = "Server Setting";

    // Show itself raises the warning, so it is expected before the window opens.
    boxes->Expect(warning);
    window.Show();
    EXPECT_TRUE(window.optMailServerYes.Value());
    EXPECT_EQ(window.txtSMPTServer.Text(), "old.host");
    EXPECT_EQ(window.txtEmailAddr.Text(), "old@x");
    EXPECT_EQ(window.txtPassword.Text(), "");
    // Saved as it opened: the notices stay on and the row as it was.
    Click(window.cmdOK);
    EXPECT_FALSE(window.IsLoaded());
    EXPECT_EQ(Ini("MailServerSetting", "Valid"), "Yes");
    QString after;
    EXPECT_EQ(Rows(&after), "old.host|olduser|Old|old@x");
    // The stored text must be identical, not merely decrypt alike: the empty box means the old
    // value is kept, although a blank password is refused elsewhere.
    EXPECT_EQ(after, stored);

    // A password typed replaces it.
    boxes->Expect(warning);
    // The row is still unreadable after the first save, so a second window warns again.
    desk::FrmMailServer again;
    again.Show();
    again.txtPassword.SetText("new-pw");
    Click(again.cmdOK);
    EXPECT_EQ(Rows(), "old.host|olduser|Old|old@x");
    db::Recordset rs;
    ASSERT_TRUE(desk::records::OpenMailServerSetup(rs));
    EXPECT_EQ(desk::records::MailServerPassword(rs), "new-pw");
}

// The case names become part of the test names, where GoogleTest does not allow spaces.
INSTANTIATE_TEST_SUITE_P(Cases, UnreadablePasswordTest,
                         ::testing::Values(UnreadableCase{"AnotherMachinesKey", UnderAnotherKey},
                                           UnreadableCase{"Damaged", Damaged}),
                         [](const auto &c) { return std::string(c.param.name); });

TEST_F(MailServerTest, AFailedReplaceKeepsTheOldRow)
{
    AddRow("plain-old");
    Ini("MailServerSetting", "Valid", "Yes");
    window.Show();
    FillMailFields();
    // Calls of the save: begin, delete, insert, commit.
    for (int n = 1; n <= 4; ++n) {
        forms::testing::ScriptedMessageBoxes errors({desk::testing::InjectedFailureBox()});
        // Set up just before the click, so that the calls made by AddRow and Show are not counted.
        // With n = 3 the insert fails after the delete has run, and the old row must still be
        // there afterwards.
        db::testing::FailNthCall fail(n);
        Click(window.cmdOK);
        EXPECT_TRUE(window.IsLoaded()) << n;
        EXPECT_EQ(Rows(), "old.host|olduser|Old|old@x") << n;
    }
}

TEST_F(MailServerTest, OpenMailServerSetupOnAnEmptyTable)
{
    db::Recordset rs;
    // An empty table and a failed call both give false. In the empty case the recordset is
    // nevertheless open.
    EXPECT_FALSE(desk::records::OpenMailServerSetup(rs));
    EXPECT_TRUE(rs.IsOpen());
    db::testing::FailNthCall fail(1);
    db::Recordset failed;
    EXPECT_FALSE(desk::records::OpenMailServerSetup(failed));
}

TEST_F(MailServerTest, CancelWritesNothing)
{
    window.Show();
    window.optMailServerYes.SetValue(true);
    FillMailFields();
    // The fields are filled with values that would pass the checks, so nothing but the choice of
    // Cancel keeps them from being stored.
    Click(window.cmdCancel);
    EXPECT_FALSE(window.IsLoaded());
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(Ini("MailServerSetting", "Valid"), "<missing>");
}

} // namespace
